#include "platform/host/check/tree_diff.hpp"

#include <algorithm>
#include <set>

namespace host {

namespace {

using nlohmann::json;

bool isView(const json& v) {
    return v.is_object() && v.contains("type") && v["type"].is_string();
}
bool isViewList(const json& v) {
    return v.is_array() && !v.empty() && std::all_of(v.begin(), v.end(), isView);
}

// How well two children pair: the same view counts most, then the same type; other types do
// not pair.
int pairing(const json& x, const json& y) {
    if (x == y) return 3;
    return x["type"] == y["type"] ? 1 : -1;
}

// The views of a member, where they are.
std::vector<const json*> asList(const json& v) {
    std::vector<const json*> out;
    if (v.is_array())
        for (const auto& e : v) out.push_back(&e);
    else if (isView(v))
        out.push_back(&v);
    return out;
}

std::string joined(const std::string& path, const std::string& step) {
    return path.empty() ? step : path + " > " + step;
}

class Differ {
  public:
    std::vector<TreeChange> changes;

    void views(const std::string& path, const json& a, const json& b) {
        // Equal views have nothing to name, however deep they go.
        if (a == b) return;
        const std::string here = joined(path, a["type"].get<std::string>());
        if (a["type"] != b["type"]) {
            changes.push_back({TreeChange::Kind::changed, here, "type", a["type"], b["type"], {}});
            return;
        }
        std::set<std::string> names;
        for (auto it = a.begin(); it != a.end(); ++it) names.insert(it.key());
        for (auto it = b.begin(); it != b.end(); ++it) names.insert(it.key());
        names.erase("type");
        const auto nested = [](const json& v) { return isView(v) || isViewList(v); };
        // Properties first, then the views inside, so that a line names the view before its
        // content.
        // Members are looked at where they are, never copied: a copy at every level of a deep
        // chain of modifiers would copy the tree below once per level.
        static const json none;
        const auto member = [](const json& v, const std::string& name) -> const json& {
            const auto found = v.find(name);
            return found == v.end() ? none : *found;
        };
        for (const auto& name : names) {
            const json& x = member(a, name);
            const json& y = member(b, name);
            if (!nested(x) && !nested(y)) property(here, name, x, y);
        }
        for (const auto& name : names) {
            const json& x = member(a, name);
            const json& y = member(b, name);
            if (!nested(x) && !nested(y)) continue;
            // A modifier's content is the view it wraps: it continues the path.
            if (isView(x) && isView(y))
                views(name == "content" ? here : joined(here, name), x, y);
            else
                list(joined(here, name), asList(x), asList(y));
        }
    }

  private:
    void property(const std::string& path, const std::string& name, const json& x, const json& y) {
        if (x == y) return;
        if (x.is_object() && y.is_object()) {
            std::set<std::string> keys;
            for (auto it = x.begin(); it != x.end(); ++it) keys.insert(it.key());
            for (auto it = y.begin(); it != y.end(); ++it) keys.insert(it.key());
            for (const auto& k : keys)
                property(path, name + "." + k, x.contains(k) ? x[k] : json(),
                         y.contains(k) ? y[k] : json());
            return;
        }
        changes.push_back({TreeChange::Kind::changed, path, name, x, y, {}});
    }

    // Children paired by the best-scoring common run; the rest are removed and added, or moved
    // when the same view leaves one place and arrives at another.
    void list(const std::string& path, const std::vector<const json*>& a,
              const std::vector<const json*>& b) {
        const std::size_t n = a.size(), m = b.size();
        std::vector<std::vector<int>> best(n + 1, std::vector<int>(m + 1, 0));
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;) {
                best[i][j] = std::max(best[i + 1][j], best[i][j + 1]);
                if (const int p = pairing(*a[i], *b[j]); p > 0)
                    best[i][j] = std::max(best[i][j], p + best[i + 1][j + 1]);
            }
        std::vector<std::pair<std::size_t, std::size_t>> paired;
        std::vector<std::size_t> gone, come;
        std::size_t i = 0, j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && pairing(*a[i], *b[j]) > 0 &&
                best[i][j] == pairing(*a[i], *b[j]) + best[i + 1][j + 1]) {
                paired.emplace_back(i++, j++);
            } else if (j < m && (i == n || best[i][j] == best[i][j + 1])) {
                come.push_back(j++);
            } else {
                gone.push_back(i++);
            }
        }
        // A removed view equal to an added one has moved.
        std::vector<bool> comeUsed(come.size(), false);
        for (std::size_t g : gone) {
            bool moved = false;
            for (std::size_t k = 0; k < come.size() && !moved; ++k) {
                if (comeUsed[k] || *a[g] != *b[come[k]]) continue;
                comeUsed[k] = moved = true;
                changes.push_back({TreeChange::Kind::moved, step(path, g, *a[g]), "", *a[g],
                                   *b[come[k]], step(path, come[k], *b[come[k]])});
            }
            if (!moved)
                changes.push_back(
                    {TreeChange::Kind::removed, step(path, g, *a[g]), "", *a[g], json(), {}});
        }
        for (std::size_t k = 0; k < come.size(); ++k)
            if (!comeUsed[k])
                changes.push_back({TreeChange::Kind::added,
                                   step(path, come[k], *b[come[k]]),
                                   "",
                                   json(),
                                   *b[come[k]],
                                   {}});
        for (const auto& [x, y] : paired) views(indexed(path, y), *a[x], *b[y]);
    }

    static std::string indexed(const std::string& path, std::size_t index) {
        return path + "[" + std::to_string(index) + "]";
    }
    static std::string step(const std::string& path, std::size_t index, const json& view) {
        return joined(indexed(path, index), view["type"].get<std::string>());
    }
};

std::string text(const json& value) {
    if (value.is_null()) return "none";
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A view named by its type and, when it has one, its text.
std::string viewName(const json& view) {
    std::string name = view["type"].get<std::string>();
    for (const char* key : {"text", "verbatim"})
        if (view.contains(key) && view[key].is_string()) name += " " + text(view[key]);
    return name;
}

const char* kindName(TreeChange::Kind kind) {
    switch (kind) {
        case TreeChange::Kind::changed:
            return "changed";
        case TreeChange::Kind::added:
            return "added";
        case TreeChange::Kind::removed:
            return "removed";
        case TreeChange::Kind::moved:
            return "moved";
    }
    return "changed";
}

}  // namespace

std::vector<TreeChange> diffTrees(const nlohmann::json& a, const nlohmann::json& b) {
    Differ d;
    if (isView(a) && isView(b)) {
        d.views("", a, b);
    } else if (a != b) {
        d.changes.push_back({TreeChange::Kind::changed, "", "tree", a, b, {}});
    }
    return d.changes;
}

std::string describeChanges(const std::vector<TreeChange>& changes) {
    std::string out;
    for (const auto& c : changes) {
        switch (c.kind) {
            case TreeChange::Kind::changed:
                out += c.path + ": " + c.member + " " + text(c.from) + " → " + text(c.to);
                break;
            case TreeChange::Kind::added:
                out += "+ " + c.path + " (" + viewName(c.to) + ")";
                break;
            case TreeChange::Kind::removed:
                out += "- " + c.path + " (" + viewName(c.from) + ")";
                break;
            case TreeChange::Kind::moved:
                out += c.path + " → " + c.movedTo + " (" + viewName(c.from) + " moved)";
                break;
        }
        out += "\n";
    }
    return out;
}

nlohmann::json changesAsJson(const std::vector<TreeChange>& changes) {
    json out = json::array();
    for (const auto& c : changes) {
        json j{{"change", kindName(c.kind)}, {"path", c.path}};
        if (c.kind == TreeChange::Kind::changed) {
            j["member"] = c.member;
            j["from"] = c.from;
            j["to"] = c.to;
        } else if (c.kind == TreeChange::Kind::moved) {
            j["to"] = c.movedTo;
            j["view"] = viewName(c.from);
        } else {
            j["view"] = viewName(c.kind == TreeChange::Kind::added ? c.to : c.from);
        }
        out.push_back(std::move(j));
    }
    return out;
}

}  // namespace host
