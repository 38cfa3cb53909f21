// `melodara serve` as a separate process for the tests: started on a free port of 127.0.0.1,
// read from its start-up line, and stopped by a signal, with what it wrote on stderr kept.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class scratch_directory;

// A small tmpfs mounted on `folder` in a mount namespace of the server's own: a disk that the
// test can fill up under it (through /proc/PID/root). Needs root.
struct private_tmpfs {
  std::string folder;
  std::string size;  // as mount(8) takes it: "256k"
};

// Whether a process may make a mount namespace of its own with a tmpfs in it (root, and not a
// sandbox that forbids it).
bool can_mount_private_tmpfs();

class serve_process {
 public:
  // Starts `melodara serve --listen 127.0.0.1:0` with `arguments` after it, and waits for its
  // start-up line. Raises std::runtime_error when it exits or says nothing within 20 s. Its
  // XDG_CACHE_HOME is a directory of its own, removed with it: its default page cache starts
  // empty and never is the user's (a test that keeps a cache across runs names it with --cache).
  // With `tmpfs`, the server runs in a mount namespace of its own with that tmpfs mounted.
  explicit serve_process(const std::vector<std::string>& arguments, const private_tmpfs* tmpfs = nullptr);
  // Stops it with SIGKILL if it still runs.
  ~serve_process();
  serve_process(const serve_process&) = delete;
  serve_process& operator=(const serve_process&) = delete;

  int port() const noexcept { return port_; }
  // "http://127.0.0.1:PORT"
  std::string base() const;
  pid_t pid() const noexcept { return pid_; }

  // Sends `signal` and waits up to 30 s for the exit; the exit status, or -1 when it did not
  // exit by itself (then it was killed).
  int stop(int signal);
  // Stops reading its stderr, as a pipe that nobody reads (until stop or stall_err(false)).
  void stall_err(bool stalled) { stalled_ = stalled; }
  // `path` as the server sees it, in its own mount namespace.
  std::string seen_by_server(const std::string& path) const { return "/proc/" + std::to_string(pid_) + "/root" + path; }
  // What it wrote on stderr so far.
  std::string err() const;

 private:
  std::unique_ptr<scratch_directory> cache_home_;
  pid_t pid_ = -1;
  int port_ = 0;
  int err_fd_ = -1;
  std::atomic<bool> stalled_{false};
  std::thread reader_;
  mutable std::mutex mutex_;
  std::string err_;
};

// The site's pages as the tests' mirror serves them (MELODARA_SITE_DIR), for `--site`.
std::vector<std::string> mirror_arguments(const std::string& mirror_base);
