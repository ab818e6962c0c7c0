#include "platform/host/app/manual.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "platform/widgetkit/widget_family.hpp"

namespace host {

namespace {

// The options a manual and a completion show: every one with a group (CLI11 hides the others)
// but each command's --help, which the manual says once.
std::vector<const CLI::Option*> shownOptions(const CLI::App& app) {
    return app.get_options(
        [&](const CLI::Option* o) { return !o->get_group().empty() && o != app.get_help_ptr(); });
}

bool takesValue(const CLI::Option& o) {
    return o.get_items_expected_max() > 0;
}

// The code point of the UTF-8 sequence at text[i] and its length in bytes; a length of 0 where
// no whole sequence starts.
std::pair<std::uint32_t, std::size_t> codePoint(const std::string& text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        code = lead & 0x07;
    }
    if (length == 0 || i + length > text.size()) return {0, 0};
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return {0, 0};
        code = (code << 6) | (next & 0x3F);
    }
    return {code, length};
}

// Text for roff: backslashes and hyphens escaped, every character past ASCII named by its code
// point (roff reads its input as bytes of Latin-1), and no line read as a request.
std::string roffText(const std::string& text) {
    std::string out;
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        lineStart = c == '\n';
        const auto [code, length] = codePoint(text, i);
        if (length > 0) {
            char name[16];
            std::snprintf(name, sizeof name, "\\[u%04X]", static_cast<unsigned>(code));
            out += name;
            i += length - 1;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            out += "?";  // not UTF-8: never copied through as a byte roff would misread
        } else if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    return out;
}

// Prose whose empty lines separate paragraphs; a line indented in the terminal's help keeps its
// own line (roff breaks before a line that starts with a space).
std::string roffProse(const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(' ') == std::string::npos)
            out += ".PP\n";
        else
            out += roffText(line) + "\n";
    }
    return out;
}

std::string optionCall(const CLI::Option& o) {
    std::string call;
    for (const auto& s : o.get_snames()) call += (call.empty() ? "-" : ", -") + s;
    for (const auto& l : o.get_lnames()) call += (call.empty() ? "--" : ", --") + l;
    if (!o.nonpositional()) call = o.get_name(true);
    std::string out = "\\fB" + roffText(call) + "\\fR";
    if (takesValue(o) && o.nonpositional() && !o.get_type_name().empty())
        out += " \\fI" + roffText(o.get_type_name()) + "\\fR";
    return out;
}

void roffOptions(std::ostream& o, const std::vector<const CLI::Option*>& options) {
    for (const auto* option : options) {
        o << ".TP\n" << optionCall(*option) << "\n";
        o << roffProse(option->get_description().empty() ? std::string(" ")
                                                         : option->get_description());
    }
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A shell word of letters, digits and a few punctuation marks, quoted in single quotes.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string optionNames(const std::vector<const CLI::Option*>& options, bool valuedOnly) {
    std::set<std::string> names;
    for (const auto* o : options) {
        if (!o->nonpositional() || (valuedOnly && !takesValue(*o))) continue;
        for (const auto& s : o->get_snames()) names.insert("-" + s);
        for (const auto& l : o->get_lnames()) names.insert("--" + l);
    }
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

}  // namespace

std::string manualPage(const DeclaredCommands& line) {
    std::ostringstream o;
    const std::string name = roffText(line.program);
    o << ".TH " << roffText(upper(line.program)) << " 1 \"\" \"" << roffText(line.version)
      << "\" \"User Commands\"\n"
      << ".SH NAME\n"
      << name << " \\- " << roffText(line.description) << "\n"
      << ".SH SYNOPSIS\n"
      << ".B " << name << "\n.I COMMAND\n[options] [host settings]\n"
      << ".br\n.B " << name << "\nhelp [\\fICOMMAND\\fR]\n"
      << ".SH DESCRIPTION\n"
      << roffProse(line.description)
      << ".PP\nEvery command takes \\fB\\-\\-help\\fR, which prints its usage, options and "
         "output.\n.SH COMMANDS\n";
    for (std::size_t i = 0; i < line.commands.size(); ++i) {
        const Command& c = line.commands[i];
        o << ".SS \"" << roffText(c.path) << (c.synopsis.empty() ? "" : " ") << roffText(c.synopsis)
          << "\"\n"
          << roffProse(c.description.empty() ? c.summary : c.description);
        if (line.apps[i] != nullptr) roffOptions(o, shownOptions(*line.apps[i]));
        if (!c.footer.empty()) o << ".PP\n" << roffProse(c.footer);
    }
    o << ".SH HOST SETTINGS\nEvery command takes these, anywhere on the line.\n";
    roffOptions(o, line.root.get_options([&](const CLI::Option* opt) {
        return opt->get_group() == line.settingsGroup;
    }));
    o << ".SH OUTPUT AND EXIT STATUS\n" << roffProse(line.output);
    return o.str();
}

std::string bashCompletion(const DeclaredCommands& line) {
    std::string function = "_" + line.program;
    for (auto& c : function)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    const auto settings = line.root.get_options(
        [&](const CLI::Option* opt) { return opt->get_group() == line.settingsGroup; });

    // Each command's words, the words that may follow them, and its options.
    std::map<std::string, std::set<std::string>> next;
    std::map<std::string, std::string> options;
    std::vector<const CLI::Option*> all(settings.begin(), settings.end());
    for (std::size_t i = 0; i < line.commands.size(); ++i) {
        const std::string& path = line.commands[i].path;
        const auto space = path.rfind(' ');
        next[space == std::string::npos ? "" : path.substr(0, space)].insert(
            space == std::string::npos ? path : path.substr(space + 1));
        if (line.apps[i] == nullptr) continue;
        const auto own = shownOptions(*line.apps[i]);
        options[path] = optionNames(own, false);
        all.insert(all.end(), own.begin(), own.end());
    }
    next[""].insert("help");
    std::string families;
    for (const auto& f : widgetkit::WidgetFamily::all()) families += " " + f.name();

    std::ostringstream o;
    o << "# bash completion for " << line.program << ", printed by `" << line.program << " help "
      << kBashCompletionArgument << "`\n"
      << function << "() {\n"
      << "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      << "    local settings=" << shellQuoted(optionNames(settings, false)) << "\n"
      << "    local valued=" << shellQuoted(" " + optionNames(all, true) + " ") << "\n"
      << "    if [[ $valued == *\" $prev \"* ]]; then\n"
      << "        case $prev in\n"
      << "            --family) COMPREPLY=($(compgen -W " << shellQuoted(families)
      << " -- \"$cur\")) ;;\n"
      << "            *) COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
      << "        esac\n"
      << "        return\n"
      << "    fi\n"
      << "    # The command so far: the words before the cursor that continue a command's words.\n"
      << "    local path='' i word skip=0\n"
      << "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
      << "        word=${COMP_WORDS[i]}\n"
      << "        if ((skip)); then skip=0; continue; fi\n"
      << "        if [[ $word == -* ]]; then\n"
      << "            [[ $valued == *\" $word \"* ]] && skip=1\n"
      << "            continue\n"
      << "        fi\n"
      << "        if [[ $path == help ]]; then path=help; continue; fi\n"
      << "        case \"$path:$word\" in\n";
    for (const auto& [parent, words] : next)
        for (const auto& w : words)
            o << "            " << shellQuoted(parent + ":" + w)
              << ") path=" << shellQuoted(parent.empty() ? w : parent + " " + w) << " ;;\n";
    o << "        esac\n"
      << "    done\n"
      << "    local options='' words=''\n"
      << "    case $path in\n";
    std::set<std::string> paths;
    for (const auto& [p, _] : next) paths.insert(p);
    for (const auto& [p, _] : options) paths.insert(p);
    for (const auto& p : paths) {
        std::string words;
        if (next.count(p))
            for (const auto& w : next[p]) words += (words.empty() ? "" : " ") + w;
        o << "        " << shellQuoted(p) << ") options=" << shellQuoted(options[p])
          << " words=" << shellQuoted(words) << " ;;\n";
    }
    o << "        help) words=" << shellQuoted([&] {
        std::string w;
        for (const auto& first : next[""])
            if (first != "help") w += (w.empty() ? "" : " ") + first;
        return w;
    }())
      << " ;;\n"
      << "    esac\n"
      << "    if [[ $cur == -* ]]; then\n"
      << "        COMPREPLY=($(compgen -W \"$options $settings --help\" -- \"$cur\"))\n"
      << "    elif [[ -n $words ]]; then\n"
      << "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
      << "    else\n"
      << "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
      << "    fi\n"
      << "}\n"
      << "complete -o filenames -F " << function << " " << line.program << "\n";
    return o.str();
}

}  // namespace host
