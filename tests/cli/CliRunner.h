#pragma once
// Shared by the velm-cli tests: a small JSON reader, enough to check what the program
// prints, and a runner that captures the program's output and exit status.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace velm::clitest {

namespace fs = std::filesystem;

struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    long double number = 0;
    std::string text;  // the string, or the number as printed
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    const Json& operator[](const std::string& key) const {
        auto it = fields.find(key);
        if (it == fields.end()) throw std::runtime_error("missing key " + key);
        return it->second;
    }
    const Json& operator[](size_t i) const { return items.at(i); }
    bool Has(const std::string& key) const { return fields.count(key) != 0; }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& s) : s_(s) {}
    Json ReadDocument() {
        Json v = Value();
        Blank();
        if (p_ != s_.size()) Fail("text after the value");
        return v;
    }

private:
    [[noreturn]] void Fail(const std::string& what) {
        throw std::runtime_error("bad JSON at " + std::to_string(p_) + ": " + what);
    }
    void Blank() {
        while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
    }
    bool Eat(const std::string& word) {
        if (s_.compare(p_, word.size(), word) != 0) return false;
        p_ += word.size();
        return true;
    }
    Json Value() {
        Blank();
        Json v;
        if (p_ >= s_.size()) Fail("end of text");
        const char c = s_[p_];
        if (c == '{') {
            v.kind = Json::Object;
            ++p_;
            Blank();
            if (Eat("}")) return v;
            do {
                Blank();
                const std::string key = Str();
                Blank();
                if (!Eat(":")) Fail("':' expected");
                v.fields[key] = Value();
                Blank();
            } while (Eat(","));
            if (!Eat("}")) Fail("'}' expected");
        } else if (c == '[') {
            v.kind = Json::Array;
            ++p_;
            Blank();
            if (Eat("]")) return v;
            do {
                v.items.push_back(Value());
                Blank();
            } while (Eat(","));
            if (!Eat("]")) Fail("']' expected");
        } else if (c == '"') {
            v.kind = Json::String;
            v.text = Str();
        } else if (Eat("true")) {
            v.kind = Json::Bool;
            v.boolean = true;
        } else if (Eat("false")) {
            v.kind = Json::Bool;
        } else if (Eat("null")) {
            v.kind = Json::Null;
        } else {
            const size_t start = p_;
            if (s_[p_] == '-') ++p_;
            while (p_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[p_])) || s_[p_] == '.' ||
                                      s_[p_] == 'e' || s_[p_] == 'E' || s_[p_] == '+' || s_[p_] == '-'))
                ++p_;
            v.kind = Json::Number;
            v.text = s_.substr(start, p_ - start);
            if (v.text.empty() || v.text == "-") Fail("value expected");
            v.number = std::strtold(v.text.c_str(), nullptr);
        }
        return v;
    }
    std::string Str() {
        if (!Eat("\"")) Fail("string expected");
        std::string out;
        while (p_ < s_.size() && s_[p_] != '"') {
            if (static_cast<unsigned char>(s_[p_]) < 0x20) Fail("raw control character in a string");
            if (s_[p_] == '\\') {
                ++p_;
                if (p_ >= s_.size()) Fail("bad escape");
                const char e = s_[p_];
                if (e == 'u') {
                    out += static_cast<char>(std::stoi(s_.substr(p_ + 1, 4), nullptr, 16));
                    p_ += 4;
                } else {
                    out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : e == 'f' ? '\f' : e;
                }
            } else {
                out += s_[p_];
            }
            ++p_;
        }
        if (!Eat("\"")) Fail("unterminated string");
        return out;
    }
    const std::string& s_;
    size_t p_ = 0;
};

// ---- running the program ----

struct Result {
    int status = -1;
    std::string out, err;
    std::vector<std::string> ErrLines() const {
        std::vector<std::string> lines;
        std::istringstream in(err);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

inline std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs velm-cli with `args`, its output captured in files under `dir`.
inline Result RunCli(const fs::path& dir, const std::vector<std::string>& args) {
    std::string cmd = Quote(VELM_CLI_PATH);
    for (const auto& a : args) cmd += " " + Quote(a);
    const fs::path out = dir / "stdout", err = dir / "stderr";
    cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string()) + " </dev/null";
    Result r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

}  // namespace velm::clitest
