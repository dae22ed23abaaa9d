// A small JSON writer for zunt-cli's --json output: it places the commas,
// escapes texts (bytes that are not UTF-8 become U+FFFD) and writes numbers
// in their shortest exact form, so that no verb builds JSON by hand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class JsonWriter {
public:
    explicit JsonWriter(FILE *out) : out_(out) {}
    ~JsonWriter();

    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }

    // The name of the next member of the object being written.
    JsonWriter &Key(const char *name);

    void String(const char *bytes);
    void String(const char *bytes, size_t length);
    void Number(double value);  // null when not finite
    void Integer(int64_t value);
    void Char(char c) { String(&c, 1); }
    void Null();

private:
    void Open(char bracket);
    void Close(char bracket);
    void BeforeValue();
    void Newline(size_t depth);

    FILE *out_;
    std::vector<bool> first_;  // one entry per open object or array
    bool afterKey_ = false;
};

// text as a JSON string literal, quotes included.
std::string JsonQuote(const char *text, size_t length);

// What --json prints for a file that could not be read, the same for every
// verb: {"file": path, "message": the error's text}.
void WriteJsonFailure(FILE *out, const char *path, const char *message, size_t length);
