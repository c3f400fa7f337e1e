// A small reader of well-formed JSON that follows one path: it descends only into the member
// or element on the way, and steps over everything else.
#include "host/patch/positions.h"

#include <algorithm>

namespace modhost {

namespace {

constexpr std::string_view kTopLevel = "the top level";

class PathFinder {
public:
    PathFinder(std::string_view text, std::string_view target) : m_text(text), m_target(target) {}

    std::optional<size_t> Find() {
        SkipSpace();
        if (m_target == kTopLevel || m_target.empty()) return m_at;
        return Value("");
    }

private:
    void SkipSpace() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\n' ||
                                        m_text[m_at] == '\r'))
            ++m_at;
    }

    bool More() const { return m_at < m_text.size(); }

    // Whether `path` is the target or leads to it.
    bool OnTheWay(const std::string& path) const {
        if (m_target.substr(0, path.size()) != path) return false;
        return m_target.size() == path.size() || m_target[path.size()] == '.' || m_target[path.size()] == '[';
    }

    // Searches the value starting here, whose path is `path`; leaves m_at after it.
    std::optional<size_t> Value(const std::string& path) {
        SkipSpace();
        if (!More()) return std::nullopt;
        if (m_text[m_at] == '{') return Object(path);
        if (m_text[m_at] == '[') return Array(path);
        if (m_text[m_at] == '"') {
            String();
            return std::nullopt;
        }
        while (More() && std::string_view(",]} \t\r\n").find(m_text[m_at]) == std::string_view::npos) ++m_at;
        return std::nullopt;
    }

    std::optional<size_t> Child(const std::string& path) {
        SkipSpace();
        if (path == m_target) return m_at;
        if (OnTheWay(path)) return Value(path);
        Skip();
        return std::nullopt;
    }

    std::optional<size_t> Object(const std::string& path) {
        ++m_at;
        for (SkipSpace(); More() && m_text[m_at] != '}';) {
            const std::string key = String();
            SkipSpace();
            ++m_at;  // ':'
            // Messages name a member plainly (".at") or quoted (".values.\"Pitch\"").
            const std::string prefix = path.empty() ? "" : path + ".";
            const std::string quoted = prefix + "\"" + key + "\"";
            const std::optional<size_t> found = Child(OnTheWay(quoted) ? quoted : prefix + key);
            if (found) return found;
            SkipSpace();
            if (More() && m_text[m_at] == ',') ++m_at;
            SkipSpace();
        }
        ++m_at;
        return std::nullopt;
    }

    std::optional<size_t> Array(const std::string& path) {
        ++m_at;
        for (size_t index = 0;; ++index) {
            SkipSpace();
            if (!More() || m_text[m_at] == ']') break;
            const std::optional<size_t> found = Child(path + "[" + std::to_string(index) + "]");
            if (found) return found;
            SkipSpace();
            if (More() && m_text[m_at] == ',') ++m_at;
        }
        ++m_at;
        return std::nullopt;
    }

    // A string's text with its simple escapes undone (a key's \u escapes are kept as written:
    // such a key is only looked up by a path that writes it the same way).
    std::string String() {
        std::string text;
        for (++m_at; More() && m_text[m_at] != '"'; ++m_at) {
            if (m_text[m_at] == '\\' && m_at + 1 < m_text.size()) {
                const char escaped = m_text[++m_at];
                const std::string_view from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
                const size_t which = from.find(escaped);
                if (which != std::string_view::npos) {
                    text += to[which];
                    continue;
                }
                text += '\\';
            }
            text += m_text[m_at];
        }
        ++m_at;
        return text;
    }

    // Steps over one value of any kind.
    void Skip() {
        int depth = 0;
        do {
            SkipSpace();
            if (!More()) return;
            const char c = m_text[m_at];
            if (c == '"') {
                String();
            } else if (c == '{' || c == '[') {
                ++depth;
                ++m_at;
            } else if (c == '}' || c == ']') {
                --depth;
                ++m_at;
            } else if (c == ',' || c == ':') {
                ++m_at;
            } else {
                while (More() && std::string_view(",]}: \t\r\n").find(m_text[m_at]) == std::string_view::npos) ++m_at;
            }
        } while (depth > 0);
    }

    std::string_view m_text;
    std::string_view m_target;
    size_t m_at = 0;
};

}  // namespace

std::optional<size_t> FindEntry(std::string_view text, std::string_view path) {
    return PathFinder(text, path).Find();
}

std::optional<size_t> FindKey(std::string_view text, std::string_view path) {
    const std::optional<size_t> value = FindEntry(text, path);
    if (!value) return std::nullopt;
    // Back over the blanks and the colon to the key's closing quote, then to its opening
    // quote: one not escaped by an odd run of backslashes.
    size_t at = *value;
    auto blank = [&](size_t i) { return text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'; };
    while (at > 0 && (blank(at - 1) || text[at - 1] == ':')) --at;
    if (at == 0 || text[at - 1] != '"') return std::nullopt;
    for (size_t quote = at - 1; quote > 0; --quote) {
        if (text[quote - 1] != '"') continue;
        size_t backslashes = 0;
        while (quote - 1 > backslashes && text[quote - 2 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return quote - 1;
    }
    return std::nullopt;
}

std::string LineAndColumn(std::string_view text, size_t offset) {
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    const size_t newline = before.rfind('\n');
    const size_t column = newline == std::string_view::npos ? before.size() : before.size() - newline - 1;
    const auto line = std::count(before.begin(), before.end(), '\n') + 1;
    return std::to_string(line) + ":" + std::to_string(column + 1);
}

}  // namespace modhost
