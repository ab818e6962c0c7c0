// The command line over the command table: host settings anywhere on the line, help for every
// command, --version, and errors mapped to exit statuses.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <sstream>

#include "platform/foundation/os_version.hpp"
#include "platform/foundation/platform_context.hpp"
#include "platform/host/app/commands.hpp"
#include "platform/host/app/manual.hpp"
#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/executor.hpp"
#include "platform/host/draw/options.hpp"
#include "platform/host/output/file_io.hpp"
#include "platform/host/output/time_text.hpp"

namespace host {

namespace {

constexpr const char* kSettingsGroup = "Host settings (every command, anywhere on the line)";
constexpr std::size_t kColumn = 30;

constexpr const char* kDescription =
    "Plays the widget host for this extension on the command line.";
constexpr const char* kOutput =
    "Output: data on stdout (JSON, one document or JSON Lines; view trees as JSON; pictures as\n"
    "PNG or SVG files), messages on stderr. Exit status: 0 on success, 1 on bad input or a\n"
    "failed file, 2 on a usage error.\n";

std::string hostSettingsHelp(const CLI::App& root, const CLI::Formatter& formatter) {
    auto options =
        root.get_options([](const CLI::Option* o) { return o->get_group() == kSettingsGroup; });
    return formatter.make_group(kSettingsGroup, false, options);
}

// A command's help: its usage line, what it does, its options, what it prints, and the host
// settings every command takes.
class CommandHelp : public CLI::Formatter {
  public:
    CommandHelp(const Command& command, const CLI::App& root, std::string program)
        : command_(command), root_(root), program_(std::move(program)) {
        column_width(kColumn);
    }
    std::string make_help(const CLI::App* app, std::string,
                          CLI::AppFormatMode mode) const override {
        std::ostringstream o;
        o << "usage: " << program_ << " " << command_.path
          << (command_.synopsis.empty() ? "" : " " + command_.synopsis) << "\n\n"
          << (command_.description.empty() ? command_.summary : command_.description) << "\n"
          << make_positionals(app) << make_groups(app, mode);
        if (!command_.footer.empty()) o << "\n" << command_.footer;
        o << hostSettingsHelp(root_, *this);
        return o.str();
    }

  private:
    const Command& command_;
    const CLI::App& root_;
    std::string program_;
};

// The main help: every command with its usage and summary, then the host settings.
class MainHelp : public CLI::Formatter {
  public:
    MainHelp(const std::vector<Command>& commands, std::string program)
        : commands_(commands), program_(std::move(program)) {
        column_width(kColumn);
    }
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        std::ostringstream o;
        o << "usage: " << program_ << " COMMAND [options] [host settings]\n\n"
          << kDescription << "\n\nCommands:\n";
        for (const auto& c : commands_) {
            if (!c.listed) continue;
            const std::string call = c.path + (c.synopsis.empty() ? "" : " " + c.synopsis);
            CLI::detail::format_help(o, call, c.summary, kColumn);
        }
        CLI::detail::format_help(o, "help [COMMAND]", "a command's usage, options and output",
                                 kColumn);
        CLI::detail::format_help(o, "--version", "the host's version", kColumn);
        o << hostSettingsHelp(*app, *this) << "\n"
          << kOutput << "\nRun '" << program_ << " help COMMAND' or '" << program_
          << " COMMAND --help' for a command's options.\n";
        return o.str();
    }

  private:
    const std::vector<Command>& commands_;
    std::string program_;
};

std::vector<Command> commandTable() {
    std::vector<Command> all;
    for (auto& c : nutritionCommands()) all.push_back(std::move(c));
    for (auto& c : activityCommands()) all.push_back(std::move(c));
    all.push_back(drawCommand());
    all.push_back(galleryCommand());
    all.push_back(simulateCommand());
    all.push_back(devicesCommand());
    all.push_back(previewCommand());
    for (auto& c : checkCommands()) all.push_back(std::move(c));
    for (auto& c : storeCommands()) all.push_back(std::move(c));
    return all;
}

std::vector<std::string> words(const std::string& path) {
    std::vector<std::string> out;
    std::istringstream in(path);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The command line: the root with the host settings, a subcommand per command.
class CommandLine {
  public:
    // Only commands whose first word is on the line are declared: a request pays for its own
    // command, not for every command's options (help names the command it shows, and the list
    // of commands comes from the table). A command left out could not have been called. The
    // manual and the completion declare them all.
    CommandLine(const std::vector<std::string>& args, const std::string& program)
        : commands_(commandTable()),
          program_(program),
          version_(program + " " + QW_VERSION + " (simulates system versions up to " +
                   foundation::kNewestSimulatedVersion.text() + ")"),
          root_(kDescription, program) {
        root_.formatter(std::make_shared<MainHelp>(commands_, program));
        root_.allow_extras();
        root_.set_version_flag("--version", version_);
        declareOptions(root_, OptionRow::Group::host, settings_);

        const bool every = args.size() == 2 && args[0] == "help" &&
                           (args[1] == kRoffArgument || args[1] == kBashCompletionArgument);
        for (auto& c : commands_) {
            auto path = words(c.path);
            if (!every && std::find(args.begin(), args.end(), path.front()) == args.end()) {
                apps_.push_back(nullptr);
                continue;
            }
            CLI::App* parent = &root_;
            for (std::size_t i = 0; i + 1 < path.size(); ++i)
                parent = parent->get_subcommand(path[i]);
            CLI::App* app = parent->add_subcommand(path.back(), c.summary);
            app->fallthrough();
            app->allow_extras();
            app->formatter(std::make_shared<CommandHelp>(c, root_, program));
            c.declare(*app);
            apps_.push_back(app);
        }
    }

    // Parses the line and runs the command it names; returns its exit status (0 after printing
    // help or the version).
    int run(const std::vector<std::string>& args, const HostBundle& bundle, std::ostream& out,
            std::ostream& err) {
        // Everything after "help" names a command, even words that are commands themselves.
        if (args.front() == "help") return printHelp({args.begin() + 1, args.end()}, out);
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        try {
            root_.parse(reversed);
        } catch (const CLI::CallForHelp&) {
            out << root_.help();
            return 0;
        } catch (const CLI::CallForVersion& e) {
            out << e.what() << "\n";
            return 0;
        } catch (const CLI::ParseError& e) {
            throw UsageError(oneLine(e.what()));
        }
        for (const auto& extra : root_.remaining(true)) {
            if (extra.size() > 1 && extra[0] == '-') throw UsageError("unknown option " + extra);
            throw UsageError("unexpected argument " + extra);
        }
        // The innermost command given: one that extends another comes after it in the table.
        for (std::size_t i = commands_.size(); i-- > 0;) {
            if (apps_[i] == nullptr || !apps_[i]->parsed()) continue;
            // The line's settings hold for the whole command; a request that draws carries its
            // own to the executor. The process takes the line's system version before anything
            // asks for it.
            const auto settings = resolveOptions(settings_).settings;
            foundation::setOperatingSystemVersion(settings.osVersion);
            const foundation::PlatformContext context = settings.context();
            const foundation::ContextScope scope(context);
            Executor executor(bundle);
            return commands_[i].run(Invocation{bundle, executor, settings_, out, err});
        }
        throw UsageError("no command given (try --help)");
    }

    std::string mainHelp() const { return root_.help(); }

  private:
    int printHelp(const std::vector<std::string>& named, std::ostream& out) const {
        std::string path;
        for (const auto& w : named) path += (path.empty() ? "" : " ") + w;
        if (path.empty()) {
            out << root_.help();
            return 0;
        }
        if (path == kRoffArgument || path == kBashCompletionArgument) {
            const DeclaredCommands declared{program_,       version_,  kDescription, kOutput,
                                            kSettingsGroup, commands_, apps_,        root_};
            out << (path == kRoffArgument ? manualPage(declared) : bashCompletion(declared));
            return 0;
        }
        for (std::size_t i = 0; i < commands_.size(); ++i) {
            if (commands_[i].path == path && apps_[i] != nullptr) {
                out << apps_[i]->help();
                return 0;
            }
        }
        throw UsageError("no command " + path + " (try --help)");
    }

    std::vector<Command> commands_;
    std::vector<CLI::App*> apps_;  // null for a command whose first word is not on the line
    std::string program_;
    std::string version_;
    OptionValues settings_;
    CLI::App root_;
};

}  // namespace

int runHost(const std::vector<std::string>& args, const HostBundle& bundle, std::ostream& out,
            std::ostream& err, std::istream& in) {
    StandardInputScope input(in);
    try {
        if (!args.empty() && args.front() == kWorkerArgument) {
            // A worker of the executor: --os-version V, then requests on its standard input.
            if (args.size() != 3 || args[1] != "--os-version")
                throw UsageError(std::string(kWorkerArgument) + " takes --os-version X.Y.Z");
            foundation::setOperatingSystemVersion(
                resolveOptions({{"os-version", args[2]}}).settings.osVersion);
            return serveWorker(bundle);
        }
        CommandLine line(args, bundle.name);
        if (args.empty()) {
            err << line.mainHelp();
            return 2;
        }
        return line.run(args, bundle, out, err);
    } catch (const UsageError& e) {
        err << bundle.name << ": " << e.what() << "\n";
        return 2;
    } catch (const InputError& e) {
        err << bundle.name << ": " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << bundle.name << ": " << e.what() << "\n";
        return 1;
    }
}

}  // namespace host
