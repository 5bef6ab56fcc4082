# SPDX-License-Identifier: MIT
# fish completion for orlim-cli: its commands, each command's options, the network codes and
# the options that name files.

set -l commands derive search devices split-key decrypt
complete -c orlim-cli -f
complete -c orlim-cli -n "not __fish_seen_subcommand_from $commands" -a derive -d 'Print the address and private-key text of a key'
complete -c orlim-cli -n "not __fish_seen_subcommand_from $commands" -a search -d 'Search for addresses that match'
complete -c orlim-cli -n "not __fish_seen_subcommand_from $commands" -a devices -d 'List the OpenCL devices, each with its self-test'
complete -c orlim-cli -n "not __fish_seen_subcommand_from $commands" -a split-key -d 'Make a key pair, or combine a partial key'
complete -c orlim-cli -n "not __fish_seen_subcommand_from $commands" -a decrypt -d 'Decrypt keys printed under a passphrase'
complete -c orlim-cli -n "not __fish_seen_subcommand_from $commands" -s V -l version -d 'Print the version'
complete -c orlim-cli -s h -l help -d 'Show the usage'

function __orlim_cli_networks
    printf '%s\t%s\n' btc 'Bitcoin, legacy addresses' segwit 'Bitcoin, native SegWit' eth Ethereum tron Tron
end
complete -c orlim-cli -n "__fish_seen_subcommand_from derive search decrypt combine" -l network -x -a "(__orlim_cli_networks)" -d Network

complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l prefix -x -d 'Text after the leading characters'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l suffix -x -d 'Text the address ends with'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l contains -x -d 'Text the address contains'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l prefix-file -r -F -d 'Prefixes, one a line'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l suffix-file -r -F -d 'Suffixes, one a line'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l contains-file -r -F -d 'Texts, one a line'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l ignore-case -d 'Compare without regard to case'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l threads -x -d 'Workers, 1 to 16'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l count -x -d 'Stop after N matches'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l duration -x -d 'Stop after S seconds'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l public-key -x -d 'Split-key search for public key P'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l mpi -d 'One search over an MPI job'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l encrypt -d 'Encrypt each key under a passphrase'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l output -r -F -d 'Write the matches to a new private file'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l format -x -a 'tsv jsonl' -d 'How each match is written'
complete -c orlim-cli -n "__fish_seen_subcommand_from search" -l device -x -a all -d 'OpenCL devices: numbers from orlim-cli devices, or all'
complete -c orlim-cli -n "__fish_seen_subcommand_from search decrypt" -l passphrase-file -r -F -d 'The passphrase file, or - for the terminal'

complete -c orlim-cli -n "__fish_seen_subcommand_from split-key; and not __fish_seen_subcommand_from new combine" -a new -d 'Make a key pair, print the public key'
complete -c orlim-cli -n "__fish_seen_subcommand_from split-key; and not __fish_seen_subcommand_from new combine" -a combine -d 'Add a partial key to the private key'
complete -c orlim-cli -n "__fish_seen_subcommand_from new" -l out -r -F -d 'The file for the private key'
complete -c orlim-cli -n "__fish_seen_subcommand_from combine" -l key-file -r -F -d 'The file split-key new wrote'
complete -c orlim-cli -n "__fish_seen_subcommand_from combine" -l address -x -d 'The address the partial key must give'
