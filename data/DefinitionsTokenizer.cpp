// The tokenizer of the record definitions text; see DefinitionsTokenizer.h.
#include "DefinitionsTokenizer.h"

#include <cstring>

namespace DefinitionText {

Bytes TextOf(const Token& token) {
    const int32 n = token.length;
    if (n >= 2 && token.marks[0] && token.marks[n - 1]) {
        bool inner = false;
        for (int32 i = 1; i < n - 1 && !inner; ++i) inner = token.marks[i] != 0;
        if (!inner) return Bytes{token.bytes + 1, n - 2};
    }
    return Bytes{token.bytes, n};
}

int16 GrowToken(Tokenizer& r) {
    const int32 capacity = r.tokenCapacity + kDefinitionTextBufferSize;
    auto* token = static_cast<unsigned char*>(AllocateMemoryBlock(capacity));
    auto* marks = static_cast<unsigned char*>(AllocateMemoryBlock(capacity));
    if (!token || !marks) {
        FreeMemoryBlock(token);
        FreeMemoryBlock(marks);
        return kDefTextNoMemoryForToken;
    }
    if (r.tokenLength > 0) {
        std::memcpy(token, r.token, static_cast<size_t>(r.tokenLength));
        std::memcpy(marks, r.marks, static_cast<size_t>(r.tokenLength));
    }
    FreeMemoryBlock(r.token);
    FreeMemoryBlock(r.marks);
    r.token = token;
    r.marks = marks;
    r.tokenCapacity = capacity;
    return 0;
}

namespace {

[[nodiscard]] int16 Append(Tokenizer& r, unsigned char c, unsigned char mark) {
    if (r.tokenLength == r.tokenCapacity) {
        const int16 status = GrowToken(r);
        if (status) return status;
    }
    if (r.tokenLength == 0) r.tokenLine = r.line;
    r.token[r.tokenLength] = c;
    r.marks[r.tokenLength] = mark;
    ++r.tokenLength;
    return 0;
}

[[nodiscard]] int16 PushToken(Tokenizer& r) {
    const int32 n = r.tokenLength;
    auto* node = static_cast<StackNode*>(AllocateMemoryBlock(static_cast<int32>(sizeof(StackNode)) + 2 * n));
    if (!node) return kDefTextNoMemoryForValue;
    node->below = r.top;
    node->length = n;
    node->line = r.tokenLine;
    auto* bytes = reinterpret_cast<unsigned char*>(node + 1);
    std::memcpy(bytes, r.token, static_cast<size_t>(n));
    std::memcpy(bytes + n, r.marks, static_cast<size_t>(n));
    r.top = node;
    r.tokenLength = 0;
    return 0;
}

}  // namespace

int16 FeedCharacter(Tokenizer& r, unsigned char c, bool* statementEnds) {
    *statementEnds = false;
    // Line ends stand between statements in the writer's layout, and inside values that earlier
    // writers let run over several lines (a SQL statement, a note): either way they are no part of
    // the text.
    if (c == '\r' || c == '\n') {
        r.escape = false;
        if (!(c == '\n' && r.lastWasCR)) ++r.line;
        r.lastWasCR = c == '\r';
        return 0;
    }
    r.lastWasCR = false;
    if (r.escape) {
        r.escape = false;
        return Append(r, c, 0);
    }
    if (c == '\\') {
        r.escape = true;
        return 0;
    }
    if (c == '"' || c == '\'') {
        if (!r.quoting) r.openQuote = Tokenizer::OpenQuote{r.position, r.line, r.tokenLength, r.tokenLine, c};
        r.quoting = !r.quoting;
        return Append(r, c, 1);
    }
    if (!r.quoting && (c == '\t' || c == ' ' || c == ',' || c == ';')) {
        int16 status = 0;
        if (r.tokenLength > 0) status = PushToken(r);
        if (!status && c == ';') *statementEnds = true;
        return status;
    }
    return Append(r, c, 0);
}

// The text ended inside quotes: that quote has no partner, so everything after it was swallowed
// into one token and no statement ran since. The damage is noted at the quote's line and the
// tokenizer is put back as it stood there, with the quote taken as an ordinary character; the caller
// feeds the text again from the character after it. Nothing after the quote is lost, and as the
// quote was the last one open, the text after it holds no quote that could pair differently.
int16 ReopenAfterStrayQuote(Tokenizer& r) {
    const Tokenizer::OpenQuote quote = r.openQuote;
    r.NoteDamage(kDefTextUnreadable, quote.line);
    r.quoting = false;
    r.escape = false;
    r.lastWasCR = false;
    r.line = quote.line;
    r.tokenLength = quote.tokenLength;
    r.tokenLine = quote.tokenLine;
    return Append(r, quote.mark, 0);
}

}  // namespace DefinitionText
