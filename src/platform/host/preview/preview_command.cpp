// The preview command: the live preview page served until the person stops it.
#include <memory>

#include "platform/host/cli/command_table.hpp"
#include "platform/host/draw/module_loader.hpp"
#include "platform/host/preview/preview_server.hpp"

namespace host {

namespace {

struct PreviewCommandOptions {
    int port = 0;
    std::string record;
    std::string state;
};

}  // namespace

Command previewCommand() {
    auto o = std::make_shared<PreviewCommandOptions>();
    Command c;
    c.path = "preview";
    c.synopsis = "[--port N] [--record FILE] [--state FILE]";
    c.summary = "a live page on 127.0.0.1 with every size and presentation";
    c.description =
        "Serves a page on the loopback address (127.0.0.1) that shows every widget family and\n"
        "every live-activity presentation, with controls for the record's fields, the state's\n"
        "fields and the phone's setup (device, colour scheme, rendering mode and tint, text\n"
        "size, system version, time and zone). The page redraws when the store is written (or\n"
        "the --record or --state file changes) without being reloaded. Stop it with Ctrl-C.";
    c.footer =
        "Output: {\"url\":\"http://127.0.0.1:PORT/\",\"port\":PORT} once the page is served.\n";
    c.declare = [o](CLI::App& app) {
        app.add_option("--port", o->port, "the port to listen on; 0 picks a free one (default 0)")
            ->type_name("N")
            ->check(CLI::Range(0, 65535).description(""));
        app.add_option("--record", o->record,
                       "show this record file instead of the store's record, and follow it")
            ->type_name("FILE");
        app.add_option("--state", o->state,
                       "the live activity's state or push payload, followed as it changes")
            ->type_name("FILE");
    };
    c.run = [o](const Invocation& r) {
        PreviewOptions options;
        options.port = static_cast<std::uint16_t>(o->port);
        options.recordFile = o->record;
        options.stateFile = o->state;
        options.now = r.settings.count("now") ? r.settings.at("now") : std::string();
        return runPreview(r.bundle, r.executor, options, r.out);
    };
    return c;
}

}  // namespace host
