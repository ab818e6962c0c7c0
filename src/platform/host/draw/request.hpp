// One picture asked for: what to show (a widget family with where its entry comes from, or a
// live-activity presentation with its state), the host's settings and the drawing options; and
// what comes back (the picture, the tree, and where the widget's entry came from).
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/host/draw/options.hpp"
#include "platform/host/draw/screens.hpp"
#include "platform/host/store/record_source.hpp"
#include "platform/widgetkit/widget.hpp"

namespace host {

struct WidgetSubject {
    WidgetSubject(std::string family = {}, std::string kind = {},
                  std::optional<std::string> record = std::nullopt,
                  std::optional<widgetkit::HostEntry> entry = std::nullopt)
        : family(std::move(family)),
          kind(std::move(kind)),
          record(std::move(record)),
          entry(std::move(entry)) {}
    std::string family;
    std::string kind;  // empty: the bundle's first static widget
    // A record's bytes, played in a store of the request's own (in memory, written as the app
    // writes it); none: the store under the host's container root.
    std::optional<std::string> record;
    // An entry the host holds already (a playback's): drawn as it is, without asking the
    // provider. It lives in this process, so it is drawn here, at this process's version.
    std::optional<widgetkit::HostEntry> entry;
};

struct ActivitySubject {
    ActivitySubject(std::string presentation = {}, std::string state = {},
                    std::optional<std::string> attributes = std::nullopt)
        : presentation(std::move(presentation)),
          state(std::move(state)),
          attributes(std::move(attributes)) {}
    std::string presentation;
    std::string state;  // a state or a push payload, as JSON
    std::optional<std::string> attributes;
};

struct DrawRequest {
    std::variant<WidgetSubject, ActivitySubject> subject;
    RequestSettings settings;
    DrawOptions draw;
    bool picture = true;  // in draw.format
    bool tree = true;
};

struct DrawResult {
    std::optional<Picture> picture;
    std::string tree;                    // one line of JSON, when asked for
    std::optional<RecordSource> source;  // a widget's: where its entry came from
};

// The request drawn in this process, on the calling thread, under the request's own settings,
// from the bundle's widgets as this process evaluated them; throws UsageError or InputError as
// the command line reports them. The system version is this process's (the executor sends other
// versions elsewhere).
DrawResult drawHere(const HostBundle& bundle, const std::vector<widgetkit::HostWidget>& widgets,
                    const DrawRequest& request);

}  // namespace host
