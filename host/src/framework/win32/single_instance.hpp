#pragma once
// One running instance per user and logon session on Windows. A named mutex in the
// session's namespace (Local\<identifier>-<user SID>) decides which process is the running
// instance; it listens on a named pipe (\\.\pipe\<identifier>-<user SID>-<session id>)
// that only the same user can open, and a later launch hands its arguments and working
// folder over through it, then ends.
//
// Both ends check each other: the running instance drops a connection whose client
// process is not of this user and session, and a later launch refuses to write to a pipe
// whose server process is not, so arguments never reach a squatter.
//
// On the pipe, one message per connection: a 4-byte little-endian length, then that many
// bytes of JSON {"args":[...],"cwd":"..."} (UTF-8, at most kMaxForwardedMessage), answered
// with the one byte 0x01 once the receiver has taken the launch.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"

namespace lumora::fw::win32 {

// A later launch's arguments (program name excluded) and working folder, in UTF-8.
struct ForwardedLaunch {
    std::vector<std::string> args;
    std::string cwd;
};

// The largest message the running instance takes (the JSON text, without its length).
inline constexpr std::size_t kMaxForwardedMessage = 256 * 1024;

class SingleInstance {
public:
    using Receiver = std::function<void(ForwardedLaunch)>;

    SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;
    // Stops and joins the listening thread, closes the pipe, then releases the mutex.
    ~SingleInstance();

    // Takes the per-user, per-session instance mutex for `identifier` (letters, digits,
    // '.', '-', '_'; e.g. "com.lumora.monetization"). true: this process is the running
    // instance (also when the previous one died holding the mutex); false: another one
    // holds it (a second object for the same identifier in this process counts as
    // another one). Called once per object.
    //
    // A Windows mutex belongs to the thread that took it and counts as abandoned when that
    // thread ends: call this on a thread that lives as long as the object (the UI thread)
    // and destroy the object on that thread.
    Result<bool> acquire(const std::string& identifier);

    // As the running instance: accepts launches handed over, on a thread of its own, and
    // calls `receiver` on that thread (the caller marshals to its UI thread; the receiver
    // should return promptly, the next launch waits for it). Fails when the pipe cannot be
    // created, among others when another process created it first.
    Result<void> listen(Receiver receiver);

    // As a later launch (acquire() returned false): hands `launch` to the running instance.
    // Waits up to about 5 s for its pipe to appear or become free and as long again for
    // its answer; an error says what happened ("the running instance did not answer: ...").
    Result<void> forward(const ForwardedLaunch& launch) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The name of the instance pipe for `identifier`, this user and this logon session.
Result<std::wstring> instance_pipe_name(const std::string& identifier);

}  // namespace lumora::fw::win32
