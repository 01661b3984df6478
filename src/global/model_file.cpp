#include "global/model_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <streambuf>
#include <string>

#include "global/global_model.hpp"
#include "model/checksum.hpp"
#include "model/model.hpp"

namespace global {
namespace {

// Longest token the reader accepts; a number needs far fewer characters, and
// the bound keeps a file of one endless token from taking memory.
constexpr std::size_t TOKEN_LIMIT = 64;
// Longest first line; the header is a short description of the fit.
constexpr std::size_t HEADER_LIMIT = 4096;

// Bytes taken from the file at a time.
constexpr std::size_t CHUNK_BYTES = 64 * 1024;

// A token as a diagnostic quotes it: in single quotes, cut after 40 bytes,
// the quote and the backslash escaped and every byte that is not printable
// ASCII (control bytes, bytes of other encodings) as \xHH, so that a hostile
// file can neither make a message long nor put raw bytes into it.
std::string excerpt(const std::string& token)
{
    static const char HEX[] = "0123456789ABCDEF";
    constexpr std::size_t shown = 40;
    std::string text = "'";
    for (std::size_t i = 0; i < token.size() && i < shown; ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        if (c == '\'' || c == '\\') {
            text.push_back('\\');
            text.push_back(static_cast<char>(c));
        } else if (c >= 0x20 && c < 0x7F) {
            text.push_back(static_cast<char>(c));
        } else {
            text += "\\x";
            text.push_back(HEX[c >> 4]);
            text.push_back(HEX[c & 0xF]);
        }
    }
    if (token.size() > shown) text += "...";
    return text + "'";
}

// The model file as a stream of bytes, read through its descriptor.  A
// device is refused before it is opened (opening one may already act, and
// one may never end or wait for a person); a named pipe is opened without
// waiting, so that one without a writer reads at once as empty, and is then
// read to its end while its writer stays connected; a file that grows while
// read is read to the end it has when reached.  Every byte taken is added to
// the checksum.
class FileBytes : public std::streambuf {
public:
    explicit FileBytes(const std::string& path) : path_(path), buffer_(new char[CHUNK_BYTES])
    {
        const auto device = [](const struct stat& info) { return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode); };
        const auto refuse = [&](const std::string& what) { throw ModelError(model::shown_text(path) + ": " + what); };
        if (path.find('\0') != std::string::npos) refuse("the model file's name holds a NUL byte");
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && device(info)) refuse("is a device, not a model file");
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) refuse(std::string("cannot open the model file: ") + std::strerror(errno));
        if (::fstat(fd_, &info) != 0) refuse(std::string("cannot open the model file: ") + std::strerror(errno));
        if (S_ISDIR(info.st_mode)) refuse("is a directory, not a model file");
        if (device(info)) refuse("is a device, not a model file");
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0)
            refuse(std::string("cannot open the model file: ") + std::strerror(errno));
    }
    ~FileBytes() override { ::close(fd_); }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // SHA-256 of the bytes taken so far, 64 lower-case hexadecimal digits.
    std::string checksum() { return checksum_.hex(); }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        ssize_t n = 0;
        do n = ::read(fd_, buffer_.get(), CHUNK_BYTES);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            throw ModelError(model::shown_text(path_) + ": reading the model file failed: " + std::strerror(errno));
        if (n == 0) return traits_type::eof();
        checksum_.add(std::string_view(buffer_.get(), static_cast<std::size_t>(n)));
        setg(buffer_.get(), buffer_.get(), buffer_.get() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    const std::string& path_;
    std::unique_ptr<char[]> buffer_;
    int fd_ = -1;
    model::detail::Checksum checksum_;
};

// White-space separated tokens of a stream, with the line each began on.
class Tokens {
public:
    Tokens(std::streambuf& in, const std::string& path) : in_(in), path_(path) {}

    // Line 1, as text; the stream is then at the start of line 2.
    std::string header_line()
    {
        std::string line;
        for (int c = in_.sbumpc(); c != EOF && c != '\n'; c = in_.sbumpc()) {
            if (line.size() == HEADER_LIMIT)
                fail(1, "the first line is longer than " + std::to_string(HEADER_LIMIT) + " characters");
            line.push_back(static_cast<char>(c));
        }
        line_ = 2;
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        return line;
    }

    // The next token, or false at the end of the stream.
    bool next(std::string& token)
    {
        token.clear();
        int c = in_.sgetc();
        while (c != EOF && std::isspace(c)) {
            if (c == '\n') ++line_;
            c = in_.snextc();
        }
        if (c == EOF) return false;
        token_line_ = line_;
        while (c != EOF && !std::isspace(c)) {
            if (token.size() == TOKEN_LIMIT)
                fail(token_line_,
                     "a token longer than " + std::to_string(TOKEN_LIMIT) + " characters, " + excerpt(token));
            token.push_back(static_cast<char>(c));
            c = in_.snextc();
        }
        return true;
    }

    long token_line() const { return token_line_; }

    [[noreturn]] void fail(long line, const std::string& what) const
    {
        throw ModelError(model::shown_text(path_) + ": line " + std::to_string(line) + ": " + what);
    }

private:
    std::streambuf& in_;
    const std::string& path_;
    long line_ = 1;
    long token_line_ = 1;
};

// The value of a number token; Fortran's exponent letters D and d read as E.
// Throws through `tokens` when the token is not a finite number, quoting the
// token as the file holds it.
double number(const std::string& token, const Tokens& tokens, const char* what)
{
    std::string digits = token;
    for (char& c : digits)
        if (c == 'D' || c == 'd') c = 'e';
    const char* first = digits.data();
    const char* last = first + digits.size();
    // from_chars takes no plus sign; a plus before a minus stays and is refused.
    if (last - first > 1 && *first == '+' && first[1] != '-') ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range)
        tokens.fail(tokens.token_line(),
                    std::string(what) + " " + excerpt(token) + " is out of the range of double precision");
    if (error != std::errc() || end != last || !std::isfinite(value))
        tokens.fail(tokens.token_line(), std::string(what) + " " + excerpt(token) + " is not a finite number");
    return value;
}

// A count: a whole number in [low, high].
long count(const std::string& token, const Tokens& tokens, const char* what, long low, long high)
{
    const double value = number(token, tokens, what);
    if (value != std::floor(value) || value < static_cast<double>(low) || value > static_cast<double>(high))
        tokens.fail(tokens.token_line(),
                    std::string(what) + " is " + excerpt(token) + ", expected " +
                        (low == high ? std::to_string(low)
                                     : "a whole number from " + std::to_string(low) + " to " + std::to_string(high)));
    return static_cast<long>(value);
}

std::string years(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

ModelFile read_model_file(const std::string& path)
{
    FileBytes file(path);
    Tokens tokens(file, path);
    ModelFile model;
    const std::string name = model::shown_text(path);

    // Line 1: span and spline order, then free text.
    model.header = tokens.header_line();
    {
        std::size_t at = 0;
        std::string words[3];
        for (auto& word : words) {
            at = model.header.find_first_not_of(" \t\r\v\f", at);
            if (at == std::string::npos)
                tokens.fail(1, "the first line must begin with the first epoch, the last epoch and the spline order");
            const std::size_t end = std::min(model.header.find_first_of(" \t\r\v\f", at), model.header.size());
            word = model.header.substr(at, end - at);
            at = end;
        }
        model.first_epoch = number(words[0], tokens, "the first epoch");
        model.last_epoch = number(words[1], tokens, "the last epoch");
        if (!(model.first_epoch < model.last_epoch))
            tokens.fail(1, "the span " + years(model.first_epoch) + " to " + years(model.last_epoch) +
                               " is empty, expected the first epoch before the last");
        model.order = static_cast<int>(count(words[2], tokens, "the spline order", 1, ORDER_LIMIT));
    }

    std::string token;
    auto next = [&](const char* what) {
        if (!tokens.next(token)) throw ModelError(name + ": the file ends before " + what);
    };

    next("the maximum degree (line 2)");
    model.max_degree = static_cast<int>(count(token, tokens, "the maximum degree", 1, MAX_DEGREE_LIMIT));
    next("the second value of line 2");
    count(token, tokens, "the second value of line 2", 0, 0);
    next("the number of splines (line 2)");
    const long splines = count(token, tokens, "the number of splines", model.order, SPLINE_COUNT_LIMIT);
    const long per_spline = static_cast<long>(model.max_degree) * (model.max_degree + 2);
    if (splines > COEFFICIENT_LIMIT / per_spline)
        tokens.fail(tokens.token_line(), std::to_string(splines) + " splines of degree " +
                                             std::to_string(model.max_degree) + " would need more than " +
                                             std::to_string(COEFFICIENT_LIMIT) + " coefficients");

    const long knot_count = splines + model.order;
    while (static_cast<long>(model.knots.size()) < knot_count) {
        next(("knot " + std::to_string(model.knots.size() + 1) + " of the " + std::to_string(knot_count) +
              " (splines plus order)")
                 .c_str());
        const double knot = number(token, tokens, "a knot");
        if (!model.knots.empty() && knot < model.knots.back())
            tokens.fail(tokens.token_line(), "knot " + std::to_string(model.knots.size() + 1) + " (" + years(knot) +
                                                 ") is smaller than the one before it (" + years(model.knots.back()) +
                                                 ")");
        model.knots.push_back(knot);
    }
    const double basis_first = model.knots[static_cast<std::size_t>(model.order) - 1];
    const double basis_last = model.knots[static_cast<std::size_t>(splines)];
    if (!(basis_first < basis_last) || model.first_epoch < basis_first || model.last_epoch > basis_last)
        throw ModelError(name + ": the knots give a complete spline basis from " + years(basis_first) + " to " +
                         years(basis_last) + ", which does not cover the span " + years(model.first_epoch) + " to " +
                         years(model.last_epoch) + " of line 1");

    const long coefficient_count = splines * per_spline;
    // Storage grows with the values actually present, not with the count a
    // file declares.
    model.gauss.reserve(static_cast<std::size_t>(std::min(coefficient_count, 1L << 20)));
    while (static_cast<long>(model.gauss.size()) < coefficient_count) {
        if (!tokens.next(token))
            throw ModelError(name + ": the file ends after " + std::to_string(model.gauss.size()) + " of the " +
                             std::to_string(coefficient_count) + " Gauss coefficients (" + std::to_string(splines) +
                             " splines of " + std::to_string(per_spline) + ")");
        model.gauss.push_back(number(token, tokens, "a Gauss coefficient"));
    }
    if (tokens.next(token))
        tokens.fail(tokens.token_line(), "more values than the counts of line 2 allow (" + std::to_string(knot_count) +
                                             " knots and " + std::to_string(coefficient_count) +
                                             " coefficients), first extra value " + excerpt(token));
    // Without a field there is no direction to give: declination and
    // inclination would be read from a vector of length zero.
    if (std::all_of(model.gauss.begin(), model.gauss.end(), [](double g) { return g == 0.0; }))
        throw ModelError(name + ": all " + std::to_string(coefficient_count) +
                         " Gauss coefficients are zero: the model has no field");
    model.sha256 = file.checksum();
    return model;
}

}  // namespace global
