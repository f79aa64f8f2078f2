/*
 * Decides which process is the single running instance and carries later launches' arguments to
 * it. acquire() must run first because it sets both paths: it picks the private folder and takes a
 * non-blocking flock on the lock file, where the holder is Primary and the others are Secondary. A
 * Primary calls listen(), which binds an owner-only Unix socket and passes each incoming JSON
 * {args, cwd} message to the receiver on the main loop. A Secondary calls forward(), which checks
 * the listener's user before writing that JSON. The destructor stops listening, removes the socket
 * and releases the lock by closing its descriptor.
 */
#include "framework/gtk/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gio/gunixsocketaddress.h>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "framework/instance_socket.hpp"

namespace lumora::fw::gtk {

namespace {

// Any hand-over larger than 1 MiB is dropped whole.
constexpr gsize kMaxMessage = 1 << 20;

void log_line(const std::string& text) {
    std::fprintf(log_stream(), "lumora: %s\n", text.c_str());
    // Flushed at once so the line survives a Secondary process that ends right after forwarding.
    std::fflush(log_stream());
}

}  // namespace

// The service is stopped before the socket file is unlinked, so no new connection is accepted
// halfway through. Only a process that listened removes the socket, so a Secondary never deletes
// the Primary's socket.
FallbackSingleInstance::~FallbackSingleInstance() {
    if (service_) {
        g_socket_service_stop(service_.get());
        g_socket_listener_close(G_SOCKET_LISTENER(service_.get()));
        service_.reset();
        ::unlink(socket_path_.c_str());
    }
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

Result<InstanceRole> FallbackSingleInstance::acquire(const std::string& identifier) {
    std::vector<std::string> passed_over;
    auto folder = single_instance_folder([](const char* name) { return std::getenv(name); }, passed_over);
    // Each passed-over candidate is logged whether or not a folder was found in the end.
    for (const auto& line : passed_over) log_line("single instance: passed over " + line);
    if (!folder) {
        // Safe and still usable: this launch neither listens nor hands its arguments
        // to a socket others could stand in for; it routes them itself.
        log_line(folder.error() + "; this launch runs on its own, without single instance");
        return InstanceRole::Alone;
    }
    const std::string& dir = folder.value();
    lock_path_ = dir + "/" + identifier + ".instance.lock";
    socket_path_ = dir + "/" + identifier + ".instance.sock";
    // O_CLOEXEC keeps child processes from inheriting the descriptor; a child that inherited it
    // would share the flock and keep it held after this process ends.
    lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_fd_ < 0) return fail("single instance: cannot open " + lock_path_ + ": " + std::strerror(errno));
    // The descriptor stays open for the Primary's lifetime. The kernel drops the lock when it is
    // closed or the process dies, so a crashed instance leaves no lock held behind.
    if (::flock(lock_fd_, LOCK_EX | LOCK_NB) == 0) return InstanceRole::Primary;
    // errno is saved here because close() may overwrite it.
    const int err = errno;
    ::close(lock_fd_);
    lock_fd_ = -1;
    if (err == EWOULDBLOCK) return InstanceRole::Secondary;
    return fail("single instance: cannot lock " + lock_path_ + ": " + std::strerror(err));
}

Result<void> FallbackSingleInstance::listen(Receiver receiver) {
    // Expects acquire() to have returned Primary so that socket_path_ is set.
    receiver_ = std::move(receiver);
    ::unlink(socket_path_.c_str());  // left behind by a process that ended; we hold the lock
    service_.reset(g_socket_service_new());
    const GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(socket_path_.c_str()));
    GErrorOut error;
    // umask is process-wide, so the owner-only mask is set just for the bind that creates the
    // socket file and restored right after it.
    const mode_t old_mask = ::umask(0077);
    const gboolean added = g_socket_listener_add_address(G_SOCKET_LISTENER(service_.get()), address.get(),
                                                         G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                                         nullptr, error.out());
    ::umask(old_mask);
    if (!added) return fail("single instance: cannot listen on " + socket_path_ + ": " + error.message());
    // this is the signal's user data, so the object must outlive the service; the destructor stops
    // the service before any member goes.
    g_signal_connect(service_.get(), "incoming", G_CALLBACK(&FallbackSingleInstance::on_incoming), this);
    g_socket_service_start(service_.get());
    return {};
}

// Returns TRUE on every path, so no other handler processes the connection, including a connection
// that was refused or malformed.
gboolean FallbackSingleInstance::on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                                             gpointer self_ptr) {
    auto* self = static_cast<FallbackSingleInstance*>(self_ptr);
    GSocket* socket = g_socket_connection_get_socket(connection);
    // Only launches of the same user may hand arguments over.
    if (auto peer = check_instance_peer(g_socket_get_fd(socket)); !peer) {
        log_line("single instance: refused a hand-over: " + peer.error());
        return TRUE;
    }
    // The reads below block on the main loop; the 2-second timeout ends them when a peer connects
    // but neither writes nor closes.
    g_socket_set_timeout(socket, 2);

    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
    std::string data;
    char buffer[4096];
    // Reads until EOF (0) or an error or timeout (-1). Data may pass the limit by at most one
    // buffer before the loop stops, and then the check below drops the message.
    while (data.size() <= kMaxMessage) {
        gssize n = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr);
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    if (data.size() > kMaxMessage) return TRUE;
    // Parses without throwing; malformed text comes back as a discarded value.
    auto message = nlohmann::json::parse(data, nullptr, false);
    if (message.is_discarded() || !message.is_object() || !message.contains("args") ||
        !message["args"].is_array()) {
        return TRUE;
    }
    ForwardedLaunch launch;
    // Entries of args that are not strings are skipped silently, and a missing cwd stays empty.
    for (const auto& arg : message["args"]) {
        if (arg.is_string()) launch.args.push_back(arg.get<std::string>());
    }
    if (message.contains("cwd") && message["cwd"].is_string()) launch.cwd = message["cwd"].get<std::string>();
    // With no receiver set, the parsed launch is dropped.
    if (self->receiver_) self->receiver_(std::move(launch));
    return TRUE;
}

Result<void> FallbackSingleInstance::forward(const ForwardedLaunch& launch) const {
    // The JSON {"args": [...], "cwd": "..."} has the shape on_incoming reads; the close after
    // writing gives the listener the EOF that ends its read loop.
    const std::string text = nlohmann::json{{"args", launch.args}, {"cwd", launch.cwd}}.dump();
    const GObjectPtr<GSocketClient> client(g_socket_client_new());
    const GObjectPtr<GSocketAddress> address(g_unix_socket_address_new(socket_path_.c_str()));
    GErrorOut error;
    const GObjectPtr<GSocketConnection> connection(
        g_socket_client_connect(client.get(), G_SOCKET_CONNECTABLE(address.get()), nullptr, error.out()));
    if (!connection) return fail("cannot reach the running instance: " + error.message());
    // The folder is private, but the arguments carry sign-in results: they go only to a
    // listener that is this user's process.
    if (auto peer = check_instance_peer(g_socket_get_fd(g_socket_connection_get_socket(connection.get()))); !peer) {
        // The connection is closed before anything is written, so the listener receives an empty
        // message, which fails parsing and is discarded.
        g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
        return fail("single instance: the arguments were not handed over to " + socket_path_ + ": " + peer.error());
    }
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection.get()));
    gsize written = 0;
    const gboolean ok = g_output_stream_write_all(out, text.data(), text.size(), &written, nullptr, error.out());
    g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
    if (!ok) return fail("cannot hand the arguments to the running instance: " + error.message());
    return {};
}

}  // namespace lumora::fw::gtk
