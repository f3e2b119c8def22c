// The tokenizer of the record definitions text: characters in, values on a stack out.
//
// It applies the lexical rules of the text (DefinitionsReader.h): separators outside quotes end a
// token, CR and LF belong to no token, quotes switch quoting and stay in the token as quoting
// marks, a backslash makes the next character ordinary. Each token is pushed onto the value stack
// as it ends; a semicolon outside quotes tells the caller that a statement has ended, its keyword
// on top of the stack. What the statements mean is the reader's (DefinitionsReader.cpp); the
// tokenizer knows nothing of them.
//
// A quote still open at the end of the text is undone by ReopenAfterStrayQuote, which puts the
// tokenizer back as it stood at that quote so that the caller can feed the rest again.
#pragma once

#include "DefinitionsReader.h"
#include "MemoryShims.h"
#include "PMTypes.h"

namespace DefinitionText {

// One token on the stack: a memory block of this head, the token's bytes and then one mark byte
// per token byte, 1 for a quoting mark and 0 for an ordinary character (an escaped quote is
// ordinary). The marks are what tell a quoted text from a text that holds quote characters.
struct StackNode {
    StackNode* below;
    int32 length;
    int32 line;  // the line the token began on
};

struct Token {
    const unsigned char* bytes = nullptr;
    const unsigned char* marks = nullptr;
    int32 length = 0;
    int32 line = 0;
};

inline Token TokenOf(const StackNode* node) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(node + 1);
    return Token{bytes, bytes + node->length, node->length, node->line};
}

// A run of bytes: a text value after its quotes came off, or a part of a token.
struct Bytes {
    const unsigned char* data = nullptr;
    int32 length = 0;
};

// The text a token stands for: the characters between its quoting marks when the only quoting
// marks are one pair around the whole token, else the token as it stands.
Bytes TextOf(const Token& token);

// The tokenizer's state: the value stack, the token being read and where the text stands. Its
// owner frees what is left when the text is read: the stack (ClearStack), then `token` and `marks`
// (FreeMemoryBlock).
struct Tokenizer {
    // The stack of values.
    StackNode* top = nullptr;

    // The token being read: its bytes and marks in two memory blocks grown in steps of the buffer
    // size.
    unsigned char* token = nullptr;
    unsigned char* marks = nullptr;
    int32 tokenLength = 0;
    int32 tokenCapacity = 0;
    int32 tokenLine = 0;
    bool quoting = false;
    bool escape = false;
    int32 line = 1;
    bool lastWasCR = false;
    // Where the source stands: the offset of the character being fed, counted from where the
    // reading began.
    int32 position = 0;
    // The quote that opened the quoting under way, and the token as it stood just before it: a
    // quote still open at the end of the text is read again from here as an ordinary character.
    struct OpenQuote {
        int32 position = 0;
        int32 line = 0;
        int32 tokenLength = 0;
        int32 tokenLine = 0;
        unsigned char mark = 0;
    } openQuote;

    DefinitionTextDamage damage;

    // The value `depth` places below the keyword (0 is the last one written), or false.
    bool Value(int32 depth, Token* value) const {
        const StackNode* node = top;
        for (int32 i = 0; node && i < depth; ++i) node = node->below;
        if (!node) return false;
        *value = TokenOf(node);
        return true;
    }

    void Pop() {
        StackNode* node = top;
        if (!node) return;
        top = node->below;
        FreeMemoryBlock(node);
    }
    void ClearStack() {
        while (top) Pop();
    }

    void NoteDamage(int16 status, int32 atLine) {
        if (damage.count == 0) {
            damage.status = status;
            damage.line = atLine;
        }
        ++damage.count;
    }
};

// Grows the token buffers by kDefinitionTextBufferSize bytes; a tokenizer starts with one call.
// kDefTextNoMemoryForToken when memory is short.
[[nodiscard]] int16 GrowToken(Tokenizer& t);
// Feeds one character of the text. `statementEnds` is set when the character was a semicolon
// outside quotes: the statement's keyword is then on top of the stack. kDefTextNoMemoryForToken or
// kDefTextNoMemoryForValue when memory is short.
[[nodiscard]] int16 FeedCharacter(Tokenizer& t, unsigned char c, bool* statementEnds);
// The text ended inside quotes: notes the damage at the open quote's line and puts the tokenizer
// back as it stood there, with the quote taken as an ordinary character. The caller feeds the text
// again from the character after it (openQuote.position + 1).
[[nodiscard]] int16 ReopenAfterStrayQuote(Tokenizer& t);

}  // namespace DefinitionText
