#pragma once
// What the GUI process and its copy workers say to each other over the socket
// that each worker gets as descriptor 3 (its only descriptor beyond the standard
// three). A message is a 4-byte length, a type byte and fields (numbers as 8
// bytes, texts with a 4-byte length), all little-endian. Passwords travel only
// here: never on a command line, in the environment or in a log.
//
// Workers live in a pool for the session and take one job after another. A job
// goes to one worker, the lead; the lead may hand files, or ranges of a large
// file, to the others as tasks, which the GUI process passes on to a free worker
// and whose results it passes back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shell::worker {

constexpr int kChannelFd = 3;

// Files from this size on go by ranges of kRangeSize over several connections;
// smaller ones whole, one to a worker.
constexpr std::uint64_t kSplitFrom = 32u << 20;
constexpr std::uint64_t kRangeSize = 8u << 20;

enum class Msg : char {
    // to the worker
    Job = 'J',         // mode, collision, createTarget, failIfExists, blockSize, helpers, target, sources…
    Forget = 'F',      // forget every credential (the next ones follow)
    Credentials = 'C', // server, user, domain, password
    NoCredentials = 'N',
    Cancel = 'X',
    Answer = 'A',      // 1 = yes
    Connect = 'W',     // share (Location::encode): log on to it now, asking nothing,
                       // for the work that is about to come
    // from the worker
    Progress = 'P',    // bytesDone, bytesTotal, filesDone, filesTotal, current
    Question = 'Q',    // target that would be replaced
    NeedCredentials = 'K', // server, share
    Done = 'D',        // error, aborted, failedItem, message
    // from the lead, passed on to a free worker; the result goes back to the lead
    Task = 'T',        // id, kind, … (TaskKind)
    TaskDone = 'R',    // id, error
};

enum class TaskKind : std::uint64_t {
    // source, folder, size, mtimeSec, mtimeNsec, collision, blockSize: the whole
    // file into the folder, under its name or the collision rule's
    CopyInto = 0,
    // source, temporary, offset, length, blockSize: one range of the source into
    // the same range of an existing temporary file
    Range = 1,
};

enum class JobMode : std::uint64_t { ShellCopy = 0, CopyFile = 1 };

class Message {
public:
    Message() = default;
    explicit Message(Msg type) : m_type(type) {}
    Msg type() const { return m_type; }

    Message& add(std::uint64_t value);
    Message& add(const std::string& text);
    std::uint64_t number(std::size_t index) const;
    std::string text(std::size_t index) const;
    std::size_t count() const { return m_fields.size(); }

    std::string encode() const;
    // One message from the front of `buffer` (which loses it); nothing while it
    // is incomplete. `bad` is set when the buffer holds no valid message.
    static std::optional<Message> decode(std::string& buffer, bool& bad);

    // Wipes the fields (a password among them) before the memory is given back.
    ~Message();

private:
    Msg m_type = Msg::Done;
    std::vector<std::string> m_fields;
};

// Blocking send of a whole message; false when the peer is gone.
bool sendMessage(int fd, const Message& message);
// Reads what is there (waiting at most timeoutMs, -1 for ever) into `buffer` and
// returns the next complete message, if any. `closed` is set at the end of the
// stream or on an error.
std::optional<Message> receiveMessage(int fd, std::string& buffer, int timeoutMs, bool& closed);

} // namespace shell::worker
