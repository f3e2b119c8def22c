// Placeholder search and replace; see PlaceholderSearchReplace.h.
#include "PlaceholderSearchReplace.h"

#include "MainPrefsBlock.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int32 kKeyLimit = kLinkKeySize - 1;    // 64
constexpr int32 kNameLimit = kLinkNameSize - 1;  // 31
constexpr int32 kTextLimit = 255;
// Auxiliary-key blocks of 0 and 1 bytes hold no key.
constexpr int32 kAuxiliaryKeysMinSize = 2;

// A length-prefixed text of a field that holds at most `limit` characters, read within the field
// whatever its length byte says.
std::string Text(const unsigned char* p, int32 limit = 255) {
    return std::string(reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(std::min<int32>(p[0], limit)));
}

void Store(unsigned char* p, const std::string& text, int32 limit) {
    const auto length = static_cast<int32>(std::min<std::size_t>(text.size(), static_cast<std::size_t>(limit)));
    p[0] = static_cast<unsigned char>(length);
    std::memcpy(p + 1, text.data(), static_cast<std::size_t>(length));
}

// A text of the settings, cut to its field whatever its length byte says.
std::string FieldText(PrefText field) {
    unsigned char text[256] = {};
    MainPrefs.GetText(field, text);
    return Text(text);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool Equal(const std::string& a, const std::string& b, bool withCase) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (withCase ? a[i] != b[i] : Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

bool Matches(const std::string& find, const std::string& field, bool withCase) {
    return find == "*" || Equal(find, field, withCase);
}

struct KeyRule {
    PrefByte enabled;
    PrefText find;
    PrefInt16 operation;
    PrefText replacement;
};
struct NameRule {
    PrefByte enabled;
    PrefText find;
    PrefText replacement;
};

// The key rule's find and replacement texts when it applies at all: enabled and the two differ.
bool KeyRuleActive(const KeyRule& rule, bool withCase, std::string& find) {
    if (MainPrefs.Get(rule.enabled) == 0) return false;
    find = FieldText(rule.find);
    return !Equal(find, FieldText(rule.replacement), withCase);
}

void ApplyNameRule(const NameRule& rule, unsigned char* name) {
    if (MainPrefs.Get(rule.enabled) == 0) return;
    const std::string find = FieldText(rule.find);
    const std::string replacement = FieldText(rule.replacement);
    if (find == replacement || !Matches(find, Text(name, kNameLimit), false)) return;
    Store(name, replacement, kNameLimit);
}

// A length-prefixed string inside a block of packed strings: where it starts and its text.
struct PackedString {
    int32 at;
    std::string text;
};

// The packed strings of an auxiliary-key handle, walked within the block's size: a string whose
// length byte reaches past the end ends the walk (it and what follows are no keys). A block of
// fewer than two bytes holds no key.
std::vector<PackedString> KeysOf(MemoryHandle handle) {
    std::vector<PackedString> keys;
    const int32 size = GetMemoryHandleSize(handle);
    if (size < kAuxiliaryKeysMinSize) return keys;
    const auto* bytes = static_cast<const unsigned char*>(*handle);
    int32 at = 0;
    while (at < size) {
        const int32 length = bytes[at];
        if (length >= size - at) break;
        keys.push_back({at, std::string(reinterpret_cast<const char*>(bytes + at + 1), static_cast<std::size_t>(length))});
        at += 1 + length;
    }
    return keys;
}

}  // namespace

void EditPString(int16 operation, const unsigned char* replacement, unsigned char* target, int32 limit) {
    if (!target) return;
    const std::string r = replacement ? Text(replacement) : std::string();
    std::string t = Text(target);
    switch (operation) {
        case kEditPrefix: t = r + t; break;
        case kEditRemovePrefix:
            if (t.compare(0, r.size(), r) == 0 && t.size() >= r.size()) t.erase(0, r.size());
            break;
        case kEditAppend: t += r; break;
        case kEditRemoveSuffix:
            if (t.size() >= r.size() && t.compare(t.size() - r.size(), r.size(), r) == 0) t.erase(t.size() - r.size());
            break;
        case kEditRemoveChars:
            t.erase(std::remove_if(t.begin(), t.end(), [&](char c) { return r.find(c) != std::string::npos; }), t.end());
            break;
        case kEditLowerCase:
            for (char& c : t) c = Lower(c);
            break;
        case kEditUpperCase:
            for (char& c : t)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            break;
        default: t = r; break;
    }
    Store(target, t, std::min(limit, kTextLimit));
}

int32 ReplacePStrInList(MemoryHandle* handle, int32 index, const unsigned char* text) {
    if (!handle || !*handle || !text || index < 0) return -1;
    const std::vector<PackedString> keys = KeysOf(*handle);
    if (index >= static_cast<int32>(keys.size())) return static_cast<int32>(keys.size());
    // The bytes before and after the string are kept as they are, a damaged tail included: the
    // block loses nothing but the one string.
    const int32 size = GetMemoryHandleSize(*handle);
    const auto* bytes = static_cast<const unsigned char*>(**handle);
    const PackedString& old = keys[static_cast<std::size_t>(index)];
    const int32 after = old.at + 1 + static_cast<int32>(old.text.size());
    std::string packed(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(old.at));
    packed.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(text[0]) + 1);
    packed.append(reinterpret_cast<const char*>(bytes + after), static_cast<std::size_t>(size - after));
    MemoryHandle replaced = AllocateMemoryHandle(static_cast<int32>(packed.size()));
    if (!replaced) return -1;
    std::memcpy(*replaced, packed.data(), packed.size());
    FreeMemoryHandle(*handle);
    *handle = replaced;
    return index;
}

int16 ApplyPlaceholderSearchReplace(dbLinkRec* link) {
    if (!link) return kPlaceholderNoLink;
    const bool withCase = MainPrefs.Get(kPrefSearchReplaceCaseFlag) != 0;
    std::string find;

    const KeyRule keyRule{kPrefSearchKeyRuleEnabled, kPrefSearchKeyRuleFind, kPrefSearchKeyRuleOperation,
                          kPrefSearchKeyRuleReplacement};
    const std::string key = Text(link->searchKey, kKeyLimit);
    if (KeyRuleActive(keyRule, withCase, find) && Matches(find, key, withCase)) {
        unsigned char edited[256] = {};
        unsigned char replacement[256] = {};
        MainPrefs.GetText(keyRule.replacement, replacement);
        Store(edited, key, kKeyLimit);
        EditPString(MainPrefs.Get(keyRule.operation), replacement, edited, kKeyLimit);
        std::memcpy(link->searchKey, edited, static_cast<std::size_t>(edited[0]) + 1);
    }

    const KeyRule auxiliaryRule{kPrefAuxiliaryKeyRuleEnabled, kPrefAuxiliaryKeyRuleFind,
                                kPrefAuxiliaryKeyRuleOperation, kPrefAuxiliaryKeyRuleReplacement};
    if (link->auxiliaryKeys && KeyRuleActive(auxiliaryRule, withCase, find)) {
        const std::vector<PackedString> keys = KeysOf(link->auxiliaryKeys);
        for (int32 i = 0; i < static_cast<int32>(keys.size()); ++i) {
            const std::string& key = keys[static_cast<std::size_t>(i)].text;
            if (!Matches(find, key, withCase)) continue;
            unsigned char edited[256] = {};
            unsigned char replacement[256] = {};
            MainPrefs.GetText(auxiliaryRule.replacement, replacement);
            Store(edited, key, kTextLimit);
            EditPString(MainPrefs.Get(auxiliaryRule.operation), replacement, edited);
            if (ReplacePStrInList(&link->auxiliaryKeys, i, edited) != i) break;
        }
    }

    ApplyNameRule({kPrefExtractionRecordRuleEnabled, kPrefExtractionRecordRuleFind, kPrefExtractionRecordRuleReplacement},
                  link->extractionRecord);
    ApplyNameRule({kPrefStyleRecordRuleEnabled, kPrefStyleRecordRuleFind, kPrefStyleRecordRuleReplacement},
                  link->styleRecord);
    ApplyNameRule({kPrefSearchCriteriaRuleEnabled, kPrefSearchCriteriaRuleFind, kPrefSearchCriteriaRuleReplacement},
                  link->searchCriteria);
    return 0;
}
