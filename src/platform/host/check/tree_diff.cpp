#include "platform/host/check/tree_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_map>

namespace host {

namespace {

using nlohmann::json;

bool isView(const json& v) {
    return v.is_object() && v.contains("type") && v["type"].is_string();
}
bool isViewList(const json& v) {
    return v.is_array() && !v.empty() && std::all_of(v.begin(), v.end(), isView);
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

    // Children paired in near-linear time, however many there are: the same views first (in
    // their order, by the longest run that keeps it), then views of one type between them; the
    // rest are removed and added, or moved when the same view leaves one place and arrives at
    // another.
    void list(const std::string& path, const std::vector<const json*>& a,
              const std::vector<const json*>& b) {
        const std::size_t n = a.size(), m = b.size();
        std::vector<std::size_t> hashA(n), hashB(m);
        for (std::size_t i = 0; i < n; ++i) hashA[i] = std::hash<json>{}(*a[i]);
        for (std::size_t j = 0; j < m; ++j) hashB[j] = std::hash<json>{}(*b[j]);
        // The k-th occurrence of a view in `a` goes with its k-th occurrence in `b`.
        std::unordered_map<std::size_t, std::vector<std::size_t>> where;
        for (std::size_t j = m; j-- > 0;) where[hashB[j]].push_back(j);
        constexpr std::size_t none = static_cast<std::size_t>(-1);
        std::vector<std::size_t> equalTo(n, none);
        std::vector<bool> takenB(m, false);
        for (std::size_t i = 0; i < n; ++i) {
            auto found = where.find(hashA[i]);
            if (found == where.end()) continue;
            auto& candidates = found->second;
            // Hashes may collide: the first later occurrence that is really equal.
            for (std::size_t k = candidates.size(); k-- > 0;) {
                const std::size_t j = candidates[k];
                if (*a[i] != *b[j]) continue;
                equalTo[i] = j;
                takenB[j] = true;
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
        }
        // The longest run of equal views in the same order stays; the others moved.
        std::vector<std::size_t> tails, tailAt, previous(n, none);
        for (std::size_t i = 0; i < n; ++i) {
            if (equalTo[i] == none) continue;
            const auto at = static_cast<std::size_t>(
                std::lower_bound(tails.begin(), tails.end(), equalTo[i]) - tails.begin());
            if (at == tails.size()) {
                tails.push_back(equalTo[i]);
                tailAt.push_back(i);
            } else {
                tails[at] = equalTo[i];
                tailAt[at] = i;
            }
            previous[i] = at > 0 ? tailAt[at - 1] : none;
        }
        std::vector<bool> kept(n, false);
        for (std::size_t i = tailAt.empty() ? none : tailAt.back(); i != none; i = previous[i])
            kept[i] = true;

        std::vector<std::pair<std::size_t, std::size_t>> paired, moved;
        std::vector<std::size_t> gone, come;
        // Between two kept views, the others of one type pair in order.
        std::size_t i = 0, j = 0;
        const auto gap = [&](std::size_t untilA, std::size_t untilB) {
            std::vector<std::size_t> restA, restB;
            for (; i < untilA; ++i) {
                if (equalTo[i] != none)
                    moved.emplace_back(i, equalTo[i]);
                else
                    restA.push_back(i);
            }
            for (; j < untilB; ++j)
                if (!takenB[j]) restB.push_back(j);
            pairByType(a, b, restA, restB, paired, gone, come);
        };
        for (std::size_t k = 0; k < n; ++k) {
            if (!kept[k]) continue;
            gap(k, equalTo[k]);
            i = k + 1;
            j = equalTo[k] + 1;
        }
        gap(n, m);
        std::sort(gone.begin(), gone.end());
        std::sort(come.begin(), come.end());
        std::sort(moved.begin(), moved.end());
        std::sort(paired.begin(), paired.end(),
                  [](const auto& x, const auto& y) { return x.second < y.second; });
        // Removed and moved views in the old order, then the added ones.
        std::size_t g = 0;
        for (const auto& [x, y] : moved) {
            for (; g < gone.size() && gone[g] < x; ++g) removed(path, gone[g], *a[gone[g]]);
            changes.push_back({TreeChange::Kind::moved, step(path, x, *a[x]), "", *a[x], *b[y],
                               step(path, y, *b[y])});
        }
        for (; g < gone.size(); ++g) removed(path, gone[g], *a[gone[g]]);
        for (std::size_t k : come)
            changes.push_back(
                {TreeChange::Kind::added, step(path, k, *b[k]), "", json(), *b[k], {}});
        for (const auto& [x, y] : paired) views(indexed(path, y), *a[x], *b[y]);
    }

    void removed(const std::string& path, std::size_t index, const json& view) {
        changes.push_back(
            {TreeChange::Kind::removed, step(path, index, view), "", view, json(), {}});
    }

    // Views of a gap paired by the longest common run of types when the gap is small, and in
    // order of their type otherwise (so that a wide gap costs no more than its length).
    static void pairByType(const std::vector<const json*>& a, const std::vector<const json*>& b,
                           const std::vector<std::size_t>& restA,
                           const std::vector<std::size_t>& restB,
                           std::vector<std::pair<std::size_t, std::size_t>>& paired,
                           std::vector<std::size_t>& gone, std::vector<std::size_t>& come) {
        const std::size_t n = restA.size(), m = restB.size();
        const auto sameType = [&](std::size_t x, std::size_t y) {
            return (*a[restA[x]])["type"] == (*b[restB[y]])["type"];
        };
        std::vector<bool> usedA(n, false), usedB(m, false);
        if (n * m <= kLargestTable) {
            std::vector<std::uint32_t> best((n + 1) * (m + 1), 0);
            const auto at = [&](std::size_t x, std::size_t y) -> std::uint32_t& {
                return best[x * (m + 1) + y];
            };
            for (std::size_t x = n; x-- > 0;)
                for (std::size_t y = m; y-- > 0;)
                    at(x, y) = sameType(x, y) ? at(x + 1, y + 1) + 1
                                              : std::max(at(x + 1, y), at(x, y + 1));
            for (std::size_t x = 0, y = 0; x < n && y < m;) {
                if (sameType(x, y)) {
                    paired.emplace_back(restA[x], restB[y]);
                    usedA[x++] = usedB[y++] = true;
                } else if (at(x + 1, y) >= at(x, y + 1)) {
                    ++x;
                } else {
                    ++y;
                }
            }
        } else {
            std::unordered_map<std::string, std::vector<std::size_t>> byType;
            for (std::size_t y = m; y-- > 0;)
                byType[(*b[restB[y]])["type"].get<std::string>()].push_back(y);
            std::size_t last = 0;
            for (std::size_t x = 0; x < n; ++x) {
                auto& ys = byType[(*a[restA[x]])["type"].get<std::string>()];
                while (!ys.empty() && ys.back() < last) ys.pop_back();
                if (ys.empty()) continue;
                last = ys.back();
                ys.pop_back();
                paired.emplace_back(restA[x], restB[last]);
                usedA[x] = usedB[last] = true;
            }
        }
        for (std::size_t x = 0; x < n; ++x)
            if (!usedA[x]) gone.push_back(restA[x]);
        for (std::size_t y = 0; y < m; ++y)
            if (!usedB[y]) come.push_back(restB[y]);
    }

    // The pairing table of a gap stays under a few megabytes.
    static constexpr std::size_t kLargestTable = std::size_t{1} << 20;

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
