// SPDX-License-Identifier: MIT
// Build-time generator of the message catalogue: reads the table of texts (messages.tsv) and
// writes the code that serves them, so that a message is one row of the table and nothing else.
//
//   catalogue_gen TABLE OUTDIR
//
// writes OUTDIR/l10n/messages.h          the key lists the interface and the languages expand
//        OUTDIR/l10n/catalogue_texts.h   the QObject face of the texts that QML binds to
//        OUTDIR/l10n/messages.cpp        every language's texts
// Any fault in the table (a missing language, an unknown {value} or {@key}, a value that a
// language leaves out) stops the build with the table's line number.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns rows of the table into Message records, checks them and prints them as C++ source.
// readTable parses the rows, then resolve cuts each text into pieces; messagesSource prints those
// pieces, while the two header builders need just the keys and values. A fault in the table ends
// the process through die before main writes a file. A language's position in kLanguages is also
// its column in the table and its index in texts and pieces, so a change to this array needs the
// same change to the columns and an AppLocalizations class for the language.
constexpr const char* kLanguages[] = {"en", "ja", "ko", "th", "zh"};
constexpr std::size_t kLanguageCount = std::size(kLanguages);

// A literal is quoted and escaped when printed, while a value is printed bare, because its name is
// also the name of the generated function's parameter.
struct Piece {
    bool isValue;
    std::string text;  // literal text, or the value's name
};

struct Message {
    int line;
    std::string key;
    // Empty for a plain text, which becomes a property and may be the target of {@key}; otherwise
    // the message becomes a method with one QString parameter per name, in this order.
    std::vector<std::string> params;
    std::vector<std::string> texts;               // as written, one per language
    std::vector<std::vector<Piece>> pieces;       // after {@key} is resolved
};

[[noreturn]] void die(const std::string& table, int line, const std::string& why) {
    std::fprintf(stderr, "%s:%d: %s\n", table.c_str(), line, why.c_str());
    std::exit(1);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(cur);
    // getline yields nothing after a final separator, so the empty last cell is added by hand.
    // "a\t" gives "a" and "", and a row whose last text is blank is then reported as lacking that
    // language, not as having too few cells.
    if (!s.empty() && s.back() == sep) out.emplace_back();
    return out;
}

bool isIdentifier(const std::string& s) {
    // The cast matters because isalpha is undefined for negative values, which the bytes of UTF-8
    // text can be where char is signed.
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

/** A C++ string literal of UTF-8 text, for QStringLiteral. */
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // A bare quote would end the literal early. Doubling the backslash means that \n typed in
        // a cell is shown as those two characters and does not become a line break.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

// The parentheses are part of the result, unlike in argList: they give a plain text its "()" and
// keep the commas inside one macro argument in messagesHeader.
std::string paramList(const Message& m) {
    std::string out = "(";
    for (std::size_t i = 0; i < m.params.size(); ++i)
        out += (i ? ", " : "") + std::string("const QString& ") + m.params[i];
    return out + ")";
}

/** The message's values as call arguments: "network, chains". */
std::string argList(const Message& m) {
    std::string out;
    for (std::size_t i = 0; i < m.params.size(); ++i) out += (i ? ", " : "") + m.params[i];
    return out;
}

std::vector<Message> readTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) die(path, 0, "cannot open the table");
    std::vector<Message> messages;
    std::string row;
    int line = 0;
    bool header = false;
    while (std::getline(in, row)) {
        ++line;
        if (row.empty() || row[0] == '#') continue;
        const auto cells = split(row, '\t');
        if (!header) {
            header = true;
            std::string want = "key\tparams";
            for (const char* l : kLanguages) want += std::string("\t") + l;
            // The whole row is compared, order included, because the cells below are matched to
            // languages by position alone.
            if (row != want) die(path, line, "the header must read: " + want);
            continue;
        }
        // With five languages a row has exactly 7 cells; the check also guards the indexing of
        // cells and of m.texts that follows.
        if (cells.size() != 2 + kLanguageCount)
            die(path, line, "a row holds a key, its values and one text per language, separated by tabs");
        Message m{line, cells[0], {}, {cells.begin() + 2, cells.end()}, {}};
        if (!isIdentifier(m.key)) die(path, line, "'" + m.key + "' is not a name the code can use");
        if (!cells[1].empty()) m.params = split(cells[1], ',');
        // A stray comma is caught here too: "network," splits into "network" and an empty name,
        // which isIdentifier refuses.
        for (const auto& p : m.params)
            if (!isIdentifier(p)) die(path, line, "'" + p + "' is not a name for a value");
        for (std::size_t l = 0; l < kLanguageCount; ++l)
            if (m.texts[l].empty()) die(path, line, std::string("no text in ") + kLanguages[l]);
        for (const auto& other : messages)
            if (other.key == m.key) die(path, line, "'" + m.key + "' is already on line " + std::to_string(other.line));
        messages.push_back(std::move(m));
    }
    if (!header) die(path, line, "the table has no header");
    return messages;
}

/** Splits each text into literal pieces and values, resolving {@key} to that plain text. */
void resolve(const std::string& path, std::vector<Message>& messages) {
    // Built from the complete table first, so a text may refer to a key on a later row. The
    // pointers stay valid because the loop below changes the messages in place and never adds or
    // removes one.
    std::map<std::string, const Message*> plain;
    for (const auto& m : messages)
        if (m.params.empty()) plain[m.key] = &m;
    for (auto& m : messages) {
        for (std::size_t l = 0; l < kLanguageCount; ++l) {
            std::vector<Piece> pieces;
            std::set<std::string> used;
            const std::string& t = m.texts[l];
            std::string lit;
            for (std::size_t i = 0; i < t.size(); ++i) {
                if (t[i] != '{') {
                    lit += t[i];
                    continue;
                }
                const auto end = t.find('}', i);
                if (end == std::string::npos) die(path, m.line, std::string("an unclosed { in ") + kLanguages[l]);
                const std::string name = t.substr(i + 1, end - i - 1);
                // Continues from the closing brace, which the loop's ++i then steps over. A '}'
                // met outside a placeholder is ordinary text.
                i = end;
                if (name.starts_with('@')) {
                    const auto it = plain.find(name.substr(1));
                    if (it == plain.end()) die(path, m.line, "{" + name + "} names no plain text");
                    // The text is taken from the same language and joins the running literal, so a
                    // reference does not start a new piece.
                    lit += it->second->texts[l];
                    continue;
                }
                if (std::find(m.params.begin(), m.params.end(), name) == m.params.end())
                    die(path, m.line, "{" + name + "} is not one of this message's values");
                if (!lit.empty()) pieces.push_back({false, std::move(lit)});
                // A moved-from string holds an unspecified value, so it has to be cleared before
                // the next literal is gathered in it.
                lit.clear();
                pieces.push_back({true, name});
                used.insert(name);
            }
            // Adds the text after the last value. The second condition makes sure there is at
            // least one piece, since the generated return statement needs an expression.
            if (!lit.empty() || pieces.empty()) pieces.push_back({false, lit});
            // The set counts a value once however often the text repeats it, and names outside
            // params were refused above, so equal sizes mean that every value appears. A name
            // listed twice in params also stops here, as 1 is not 2.
            if (used.size() != m.params.size())
                die(path, m.line, std::string("the ") + kLanguages[l] + " text leaves out one of its values");
            m.pieces.push_back(std::move(pieces));
        }
    }
}

// Gives "AppLocalizationsEn" for "en". The generated definitions compile only if the included
// headers declare classes with exactly these names.
std::string className(const char* language) {
    std::string c = "AppLocalizations";
    c += static_cast<char>(std::toupper(static_cast<unsigned char>(language[0])));
    c += language + 1;
    return c;
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    // Unchanged output keeps its time stamp, so nothing that includes it is built again.
    std::ifstream old(path, std::ios::binary);
    // A missing file is no error: the first build simply goes on to write it. Both streams are
    // binary, so the comparison is byte for byte, with no conversion of line ends.
    if (old) {
        std::stringstream buf;
        buf << old.rdbuf();
        if (buf.str() == text) return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

std::string messagesHeader(const std::vector<Message>& messages) {
    std::string s =
        "// Generated from messages.tsv by catalogue_gen at build time; edit the table instead.\n"
        "#pragma once\n\n"
        "/** X(key): every plain text of the catalogue, in the table's order. */\n"
        "#define ORLIM_L10N_TEXT_KEYS(X)";
    for (const auto& m : messages)
        if (m.params.empty()) s += " \\\n    X(" + m.key + ")";
    s += "\n\n/**\n * X(key, (parameter list), (argument list)): every message composed with values.\n */\n"
         "#define ORLIM_L10N_MESSAGES(X)";
    for (const auto& m : messages) {
        if (m.params.empty()) continue;
        // For the values network and chains this gives X(key, (const QString& network, const
        // QString& chains), (network, chains)): three macro arguments, however many values there
        // are.
        s += " \\\n    X(" + m.key + ", " + paramList(m) + ", (" + argList(m) + "))";
    }
    return s + "\n";
}

std::string catalogueTextsHeader(const std::vector<Message>& messages) {
    std::string s =
        "// Generated from messages.tsv by catalogue_gen at build time; edit the table instead.\n"
        "#pragma once\n\n"
        "#include <QObject>\n#include <QString>\n\n"
        "namespace orlim {\n\n"
        "class AppLocalizations;\n\n"
        "/**\n"
        " * Every text of the catalogue as a property that QML binds to, and every composed message\n"
        " * as a method; all of them answer in the language in force and notify languageChanged.\n"
        " */\n"
        "class CatalogueTexts : public QObject {\n"
        "    Q_OBJECT\n";
    for (const auto& m : messages)
        if (m.params.empty()) s += "    Q_PROPERTY(QString " + m.key + " READ " + m.key + " NOTIFY languageChanged)\n";
    s += "\npublic:\n"
         "    using QObject::QObject;\n\n";
    for (const auto& m : messages) {
        // A property getter takes no arguments, so a plain text can be one, while a composed
        // message has to be invokable for QML to pass its values.
        if (m.params.empty()) {
            s += "    [[nodiscard]] QString " + m.key + "() const;\n";
        } else {
            s += "    Q_INVOKABLE QString " + m.key + paramList(m) + " const;\n";
        }
    }
    s += "\nQ_SIGNALS:\n    void languageChanged();\n\n"
         "protected:\n"
         "    /** The catalogue of the language in force. */\n"
         "    [[nodiscard]] virtual const AppLocalizations& texts() const = 0;\n"
         "};\n\n}  // namespace orlim\n";
    return s;
}

std::string messagesSource(const std::vector<Message>& messages) {
    std::string s =
        "// Generated from messages.tsv by catalogue_gen at build time; edit the table instead.\n"
        "#include \"l10n/app_localizations.h\"\n"
        "#include \"l10n/catalogue_texts.h\"\n\n"
        "namespace orlim {\n";
    for (std::size_t l = 0; l < kLanguageCount; ++l) {
        const std::string cls = className(kLanguages[l]);
        s += "\n// " + std::string(kLanguages[l]) + "\n";
        s += "QString " + cls + "::languageCode() const { return QStringLiteral(\"" + kLanguages[l] + "\"); }\n";
        for (const auto& m : messages) {
            s += "QString " + cls + "::" + m.key + paramList(m) + " const {\n    return ";
            const auto& pieces = m.pieces[l];
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (i) s += " + ";
                // "On {network}" becomes QStringLiteral("On ") + network. The pieces keep the
                // order of each language's own text, so a translation may place the values
                // differently without changing the parameters.
                s += pieces[i].isValue ? pieces[i].text : "QStringLiteral(" + literal(pieces[i].text) + ")";
            }
            s += ";\n}\n";
        }
    }
    s += "\n// The QObject face.\n";
    // These bodies are here and not in the header, which only forward-declares AppLocalizations.
    // Each call asks texts() anew, so the answer follows the catalogue in force.
    for (const auto& m : messages) {
        s += "QString CatalogueTexts::" + m.key + paramList(m) + " const { return texts()." + m.key + "(" +
             argList(m) + "); }\n";
    }
    return s + "\n}  // namespace orlim\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: catalogue_gen TABLE OUTDIR\n");
        return 2;
    }
    const std::string table = argv[1];
    auto messages = readTable(table);
    // Must come before messagesSource, which indexes the pieces by language, and must run once
    // only, since it appends to them.
    resolve(table, messages);
    const std::filesystem::path dir = std::filesystem::path(argv[2]) / "l10n";
    std::filesystem::create_directories(dir);
    writeFile(dir / "messages.h", messagesHeader(messages));
    writeFile(dir / "catalogue_texts.h", catalogueTextsHeader(messages));
    writeFile(dir / "messages.cpp", messagesSource(messages));
    return 0;
}
