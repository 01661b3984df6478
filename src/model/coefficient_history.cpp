// The coefficient history: reading it from a file or from bytes in memory,
// with the SHA-256 of exactly the bytes read, and interpolating it to an epoch.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "freeform/freeform.hpp"
#include "model/checksum.hpp"
#include "model/model.hpp"

namespace model {
namespace {

// A descriptor closed when it goes out of scope.
struct OpenFile {
    int fd = -1;
    ~OpenFile()
    {
        if (fd >= 0) ::close(fd);
    }
};

std::string cannot_read(const std::string& name)
{
    return "cannot read coefficient file '" + name + "': ";
}

LoadError::Kind kind_of(freeform::Fault fault)
{
    switch (fault) {
        case freeform::Fault::EndOfInput:
            return LoadError::Kind::Short;
        case freeform::Fault::SourceError:
            return LoadError::Kind::Read;
        case freeform::Fault::BadValue:
        case freeform::Fault::LongLine:
            break;
    }
    return LoadError::Kind::BadValue;
}

// All NRECORDS x NENTRIES numbers from `in` (records contiguous in file
// order), then the rest of the source through the checksum.
std::shared_ptr<const CoefficientRecords> read_records(freeform::Input& in, const std::string& name)
{
    auto records = std::make_shared<CoefficientRecords>();
    const std::span<double> numbers(records->front().data(), std::size_t{NRECORDS} * NENTRIES);
    const freeform::Origin origin{name, false, false};
    try {
        freeform::read_values(in, origin, numbers);
        freeform::drain(in, origin);
    } catch (const freeform::ReadError& error) {
        throw LoadError(kind_of(error.fault()), cannot_read(name) + error.what());
    }
    for (std::size_t r = 0; r < records->size(); ++r) {
        for (std::size_t e = 0; e < NENTRIES; ++e) {
            const double value = (*records)[r][e];
            if (!(std::fabs(value) <= LARGEST_ENTRY)) {
                char shown[32];
                std::snprintf(shown, sizeof shown, "%.6g", value);
                throw LoadError(LoadError::Kind::BadValue, cannot_read(name) + "record " + std::to_string(r + 1) +
                                                               ", entry " + std::to_string(e + 1) + " holds " + shown +
                                                               ", beyond the magnitude the model can carry (1e100 nT)");
            }
        }
    }
    return records;
}

}  // namespace

CoefficientHistory CoefficientHistory::load(const std::string& path)
{
    const auto refuse = [&](const std::string& message) { throw LoadError(LoadError::Kind::Open, message); };
    const auto cannot_open = [&](int err) {
        refuse("cannot open coefficient file '" + path + "': " + std::strerror(err));
    };
    if (path.find('\0') != std::string::npos)
        refuse("coefficient file name " + freeform::shown_token(path) + " holds a NUL byte");
    const auto device = [&](const struct stat& info) { return S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode); };
    const auto refuse_device = [&] { refuse("coefficient file '" + path + "' is a device, not a regular file"); };
    struct stat info {};
    // A device is refused before it is opened: opening one may already act.
    if (::stat(path.c_str(), &info) == 0 && device(info)) refuse_device();
    // Opened without waiting, so that a named pipe without a writer reads at
    // once as empty; then made blocking again to wait for a writer's bytes.
    OpenFile file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        const int err = errno;
        if (err == ENOENT) refuse("coefficient file '" + path + "' does not exist");
        cannot_open(err);
    }
    if (::fstat(file.fd, &info) != 0) cannot_open(errno);
    if (S_ISDIR(info.st_mode)) refuse("coefficient file '" + path + "' is a directory, not a regular file");
    if (device(info)) refuse_device();
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) cannot_open(errno);

    detail::Checksum checksum;
    freeform::Input in;
    in.fd = file.fd;
    in.on_bytes = [&](std::string_view bytes) { checksum.add(bytes); };
    CoefficientHistory history;
    history.records_ = read_records(in, path);
    history.name_ = path;
    history.sha256_ = checksum.hex();
    return history;
}

CoefficientHistory CoefficientHistory::parse(std::string_view bytes, const std::string& name)
{
    detail::Checksum checksum;
    freeform::Input in;
    in.memory = bytes;
    in.on_bytes = [&](std::string_view chunk) { checksum.add(chunk); };
    CoefficientHistory history;
    history.records_ = read_records(in, name);
    history.name_ = name;
    history.sha256_ = checksum.hex();
    return history;
}

CoefficientHistory CoefficientHistory::from_records(const CoefficientRecords& records)
{
    CoefficientHistory history;
    history.records_ = std::make_shared<const CoefficientRecords>(records);
    history.name_ = "(records)";
    return history;
}

CoefficientRecord CoefficientHistory::at(double epoch) const
{
    if (!(epoch >= FIRST_EPOCH && epoch <= LAST_EPOCH)) {
        throw Error("epoch " + std::to_string(epoch) + " lies outside the model's epochs, 0 to 1900 AD");
    }
    const CoefficientRecords& record = *records_;

    // Fractional record number, 1.0 at 0 AD and 381.0 at 1900 AD.
    const double x = epoch / RECORD_SPACING + 1.0;

    // Base record: the last i with i <= x <= i + 1, so an integral x takes
    // i = x itself and x = 381 takes the last record with weight zero.
    int i = 1;
    if (x == 1.0) {
        i = 1;
    } else if (x == static_cast<double>(NRECORDS)) {
        i = NRECORDS;
    } else {
        for (int candidate = 1; candidate <= NRECORDS; ++candidate) {
            const double c = candidate;
            if (c <= x && c + 1.0 >= x) i = candidate;
        }
    }

    const CoefficientRecord& base = record[static_cast<std::size_t>(i - 1)];
    if (i == NRECORDS) return base;  // there is no record after the last
    const CoefficientRecord& next = record[static_cast<std::size_t>(i)];
    const double weight = x - static_cast<double>(i);

    CoefficientRecord coefficients{};
    for (std::size_t k = 0; k < NENTRIES; ++k) {
        // The difference is formed first; errors are interpolated like the
        // coefficients, not in quadrature.
        coefficients[k] = base[k] + weight * (next[k] - base[k]);
    }
    return coefficients;
}

}  // namespace model
