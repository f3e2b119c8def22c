// The source tree as the team keeps it: no file is named with the old staging word, and the
// "Staged services" table of docs/architecture.md lists exactly the code that carries the
// staged-service marker, both ways.
//
// A marker is the comment word "Staged:". In a file's leading comment it marks the whole file,
// which the table lists as `folder/Name.*` (every code file of that name carries it). Anywhere
// else it marks the declaration that follows the comment, and the table lists the file by its
// full name with the marked functions in backticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string kMarker = std::string("Staged") + ":";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Build folders and the repository's own data are not the source tree.
bool Skipped(const fs::path& relative) {
    const std::string top = relative.begin()->string();
    return top.rfind("build", 0) == 0 || top == ".git";
}

// Every path below `root`, relative to it, in a stable order.
std::vector<fs::path> TreePaths(const fs::path& root) {
    std::vector<fs::path> paths;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        if (Skipped(relative)) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        paths.push_back(relative);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool IsCode(const fs::path& relative) {
    static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp"};
    // The tests stand in for nothing; only the system's own code has staged services.
    return kExtensions.count(relative.extension().string()) && relative.begin()->string() != "tests";
}

// What the code marks: files marked whole, and functions marked one by one (file, name).
struct Marks {
    std::set<std::string> files;
    std::set<std::pair<std::string, std::string>> functions;
};

Marks FindMarks(const fs::path& root) {
    Marks marks;
    static const std::regex kDeclaredName(R"((\w+)\s*\()");
    for (const fs::path& relative : TreePaths(root)) {
        if (!IsCode(relative)) continue;
        const std::vector<std::string> lines = ReadLines(root / relative);
        bool leading = true;  // still inside the file's leading comment
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string line = Trimmed(lines[i]);
            const bool comment = line.rfind("//", 0) == 0;
            if (!comment && !line.empty()) leading = false;
            const size_t slashes = lines[i].find("//");
            if (slashes == std::string::npos || lines[i].find(kMarker, slashes) == std::string::npos) continue;
            if (leading) {
                marks.files.insert(relative.generic_string());
                continue;
            }
            // The declaration after the rest of the comment.
            size_t next = i + 1;
            while (next < lines.size() && (Trimmed(lines[next]).empty() || Trimmed(lines[next]).rfind("//", 0) == 0))
                ++next;
            std::smatch match;
            const std::string name =
                next < lines.size() && std::regex_search(lines[next], match, kDeclaredName) ? match[1].str() : "";
            marks.functions.insert({relative.generic_string(), name.empty() ? "<no declaration>" : name});
        }
    }
    return marks;
}

// One row of the table: the file column and the names in backticks of the services column.
struct Row {
    std::string file;
    std::vector<std::string> names;
};

// The rows of the "Staged services" table; an empty list when the section or table is missing.
std::vector<Row> ReadStagedTable(const fs::path& architecture) {
    std::vector<Row> rows;
    bool inSection = false;
    static const std::regex kTicked("`([^`]+)`");
    for (const std::string& line : ReadLines(architecture)) {
        if (line.rfind("## ", 0) == 0) inSection = Trimmed(line) == "## Staged services";
        if (!inSection || line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream split(line.substr(1));
        for (std::string cell; std::getline(split, cell, '|');) cells.push_back(Trimmed(cell));
        if (cells.size() < 2) continue;
        Row row;
        std::smatch match;
        if (std::regex_search(cells[0], match, kTicked)) row.file = match[1].str();
        const std::string& services = cells[1];
        for (auto it = std::sregex_iterator(services.begin(), services.end(), kTicked); it != std::sregex_iterator();
             ++it)
            row.names.push_back((*it)[1].str());
        rows.push_back(row);
    }
    return rows;
}

// Every difference between the table and the markers, as readable lines; none when they agree.
std::vector<std::string> StagedListProblems(const fs::path& root) {
    std::vector<std::string> problems;
    const Marks marks = FindMarks(root);
    const std::vector<Row> rows = ReadStagedTable(root / "docs" / "architecture.md");
    if (rows.empty()) problems.push_back("docs/architecture.md has no \"Staged services\" table");

    // The code files of the tree by folder and name without extension.
    std::map<std::string, std::vector<std::string>> byStem;
    for (const fs::path& relative : TreePaths(root)) {
        if (!IsCode(relative)) continue;
        byStem[(relative.parent_path() / relative.stem()).generic_string()].push_back(relative.generic_string());
    }

    std::set<std::string> listedFiles;
    std::set<std::pair<std::string, std::string>> listedFunctions;
    for (const Row& row : rows) {
        const bool wholeFiles = row.file.size() > 2 && row.file.compare(row.file.size() - 2, 2, ".*") == 0;
        if (wholeFiles) {
            const auto found = byStem.find(row.file.substr(0, row.file.size() - 2));
            if (found == byStem.end()) problems.push_back("listed, but no such file: " + row.file);
            else listedFiles.insert(found->second.begin(), found->second.end());
            continue;
        }
        if (!fs::exists(root / row.file)) problems.push_back("listed, but no such file: " + row.file);
        if (row.names.empty()) problems.push_back("listed without the staged functions it holds: " + row.file);
        for (const std::string& name : row.names) listedFunctions.insert({row.file, name});
    }

    for (const std::string& file : marks.files)
        if (!listedFiles.count(file)) problems.push_back("marked staged, not listed: " + file);
    for (const std::string& file : listedFiles)
        if (!marks.files.count(file)) problems.push_back("listed as staged, not marked: " + file);
    for (const auto& [file, name] : marks.functions)
        if (!listedFunctions.count({file, name}))
            problems.push_back("marked staged, not listed: " + file + " " + name);
    for (const auto& [file, name] : listedFunctions)
        if (!marks.functions.count({file, name}))
            problems.push_back("listed as staged, not marked: " + file + " " + name);
    return problems;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "  " + line + "\n";
    return text;
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace

TEST(SourceTree, NoFileNameCarriesTheOldStagingWord) {
    std::vector<std::string> named;
    for (const fs::path& relative : TreePaths(VRQ_SOURCE_DIR)) {
        if (Lower(relative.filename().string()).find("least") != std::string::npos)
            named.push_back(relative.generic_string());
    }
    EXPECT_TRUE(named.empty()) << "named with the old staging word:\n" << Joined(named);
}

TEST(SourceTree, TheStagedServicesTableListsExactlyTheMarkedCode) {
    const std::vector<std::string> problems = StagedListProblems(VRQ_SOURCE_DIR);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// The comparison finds each kind of difference, in a small tree of its own.
TEST(SourceTree, TheStagedServicesComparisonFindsEveryDifference) {
    const fs::path root = fs::temp_directory_path() / ("vrq_staged_tree_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string marker = "// " + kMarker + " ";
    Write(root / "docs" / "architecture.md",
          "# Architecture\n\n## Staged services\n\n| file | services | replaced by |\n|---|---|---|\n"
          "| `core/Listed.*` | both marked | later |\n"
          "| `core/HalfMarked.*` | one of two marked | later |\n"
          "| `core/Gone.*` | no such file | later |\n"
          "| `core/Real.cpp` | `StagedOne`, `NotMarked` | later |\n\n## Next section\n\n"
          "| `core/Unlisted.*` | a table outside the section | later |\n");
    Write(root / "core" / "Listed.h", "// Listed.\n" + marker + "does little.\n#pragma once\n");
    Write(root / "core" / "Listed.cpp", marker + "see Listed.h.\n#include \"Listed.h\"\n");
    Write(root / "core" / "HalfMarked.h", marker + "does little.\n#pragma once\n");
    Write(root / "core" / "HalfMarked.cpp", "#include \"HalfMarked.h\"\n");
    Write(root / "core" / "Unlisted.h", marker + "not in the table.\n#pragma once\n");
    Write(root / "core" / "Real.cpp",
          "// Real code.\n#include \"Real.h\"\n\nint Real() { return 1; }\n\n" + marker +
              "first line,\n// second line.\nint StagedOne(int status) { return status; }\n\n" + marker +
              "unlisted.\nstatic void StagedTwo() {}\n");
    Write(root / "tests" / "core" / "SomeTest.cpp", marker + "tests are not looked at.\n");
    Write(root / "build" / "core" / "Built.h", marker + "build folders are not looked at.\n");

    std::vector<std::string> problems = StagedListProblems(root);
    std::sort(problems.begin(), problems.end());
    const std::vector<std::string> expected = {
        "listed as staged, not marked: core/HalfMarked.cpp",
        "listed as staged, not marked: core/Real.cpp NotMarked",
        "listed, but no such file: core/Gone.*",
        "marked staged, not listed: core/Real.cpp StagedTwo",
        "marked staged, not listed: core/Unlisted.h",
    };
    EXPECT_EQ(problems, expected) << Joined(problems);
    fs::remove_all(root);
}
