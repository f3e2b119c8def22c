// Named parameters to ODBC markers.
#include "OdbcStatement.h"

namespace {

// The index of the longest parameter name that starts `text` at `pos`, or -1.
int MatchAt(const std::string& text, std::size_t pos, const std::vector<OdbcNamedValue>& params) {
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const std::string& name = params[i].name;
        // Only a strictly longer name replaces the best so far, so with ":a" and ":ab" the text
        // ":ab" takes the second, and of two equal names the first wins. An empty name must not
        // match: the caller would advance by nothing and loop for good.
        if (name.empty() || name.size() <= bestLength) continue;
        if (text.compare(pos, name.size(), name) == 0) {
            best = static_cast<int>(i);
            bestLength = name.size();
        }
    }
    return best;
}

}  // namespace

// Each marker adds its value in the same step, so values[i] belongs to marker i + 1, as
// RunStatement binds them; a name used twice has its value listed twice.
OdbcPreparedText BindNamedParameters(const std::string& statement, const std::vector<OdbcNamedValue>& params) {
    OdbcPreparedText out;
    std::size_t pos = 0;
    while (pos < statement.size()) {
        const char c = statement[pos];
        if (c == '\'' || c == '"') {
            // A literal runs to the closing quote; a doubled quote inside it is part of it.
            std::size_t end = pos + 1;
            while (end < statement.size()) {
                if (statement[end] == c) {
                    if (end + 1 < statement.size() && statement[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // Without a closing quote, end is the text's length and the rest is copied unchanged.
            const std::size_t close = end < statement.size() ? end + 1 : end;
            const int whole = c == '\'' ? MatchAt(statement, pos + 1, params) : -1;
            // The name must fill the literal: for ':id' at position 0, 0 + 1 + 3 equals end, 4,
            // and the marker replaces the quotes too, since a quoted ? would be plain text.
            if (whole >= 0 && pos + 1 + params[whole].name.size() == end && end < statement.size()) {
                out.sql += '?';
                out.values.push_back(params[whole].value);
            } else {
                out.sql.append(statement, pos, close - pos);
            }
            pos = close;
            continue;
        }
        const int match = MatchAt(statement, pos, params);
        if (match >= 0) {
            out.sql += '?';
            out.values.push_back(params[match].value);
            pos += params[match].name.size();
            continue;
        }
        out.sql += c;
        ++pos;
    }
    return out;
}
