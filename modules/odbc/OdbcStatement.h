// Turns a statement with named query parameters ("<SEARCH_KEY>", ...) into one with ODBC
// parameter markers, so that values are bound and never become part of the SQL text.
#pragma once

#include <string>
#include <vector>

struct OdbcNamedValue {
    std::string name;
    std::string value;
};

struct OdbcPreparedText {
    std::string sql;                  // the statement with a "?" for each parameter use
    std::vector<std::string> values;  // the values to bind, in order of the markers
};

// Each occurrence of a parameter name outside a quoted literal becomes "?"; a quoted literal whose
// whole content is a parameter name ('<SEARCH_KEY>') becomes "?" as well; any other literal is
// copied as it stands. Where names overlap, the longest name at a position wins. Text that is no
// parameter name, "<...>" included, is left alone.
OdbcPreparedText BindNamedParameters(const std::string& statement, const std::vector<OdbcNamedValue>& params);
