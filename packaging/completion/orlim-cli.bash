# SPDX-License-Identifier: MIT
# bash completion for orlim-cli: its commands, each command's options, the network codes and
# the options that name files.

_orlim_cli() {
    local cur prev
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}

    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W 'derive search devices split-key decrypt --help --version' -- "$cur"))
        return
    fi

    case $prev in
        --network)
            COMPREPLY=($(compgen -W 'btc segwit eth tron' -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'tsv jsonl' -- "$cur"))
            return
            ;;
        --device)
            # device numbers from 'orlim-cli devices', separated by commas, or all
            COMPREPLY=($(compgen -W 'all' -- "$cur"))
            return
            ;;
        --prefix-file | --suffix-file | --contains-file | --passphrase-file | --out | --output | --key-file)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return
            ;;
        --prefix | --suffix | --contains | --threads | --count | --duration | --public-key | --address)
            return
            ;;
    esac

    local options
    case ${COMP_WORDS[1]} in
        derive) options='--network --help' ;;
        search)
            options='--network --prefix --suffix --contains --prefix-file --suffix-file
                     --contains-file --ignore-case --threads --count --duration --public-key
                     --mpi --encrypt --passphrase-file --output --format --device --help'
            ;;
        devices) options='--help' ;;
        decrypt) options='--network --passphrase-file --help' ;;
        split-key)
            if ((COMP_CWORD == 2)); then
                COMPREPLY=($(compgen -W 'new combine --help' -- "$cur"))
                return
            fi
            case ${COMP_WORDS[2]} in
                new) options='--out' ;;
                combine) options='--network --key-file --address' ;;
            esac
            ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _orlim_cli orlim-cli
