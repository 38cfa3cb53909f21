#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include "scratch_directory.h"

namespace {

// Reads what is there on `fd` into `into`; false once the writing side is gone (a
// pseudo-terminal reports that as EIO rather than as the end of the file).
bool drain(int fd, std::string& into) {
  char buffer[65536];
  const ssize_t count = ::read(fd, buffer, sizeof(buffer));
  if (count > 0) {
    into.append(buffer, static_cast<std::size_t>(count));
    return true;
  }
  return count < 0 && errno == EINTR;
}

using variables = std::vector<std::pair<std::string, std::optional<std::string>>>;

bool is_set_by(const variables& changes, const std::string& entry) {
  return std::any_of(changes.begin(), changes.end(),
                     [&](const auto& change) { return entry.rfind(change.first + "=", 0) == 0; });
}

// The test's environment with `changes`, and with every address of this machine kept away
// from any proxy that the environment names: the servers that the tests talk to are on
// 127.0.0.1.
std::vector<std::string> environment_for_run(variables changes) {
  changes.emplace_back("no_proxy", "127.0.0.1,localhost");
  changes.emplace_back("NO_PROXY", "127.0.0.1,localhost");
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!is_set_by(changes, *entry)) entries.emplace_back(*entry);
  }
  for (const auto& change : changes) {
    if (change.second) entries.push_back(change.first + "=" + *change.second);
  }
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

void make_pipe(int ends[2]) {
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

}  // namespace

tool_run run_tool(const std::vector<std::string>& arguments, const run_setup& setup) {
  return run_program(MELODARA_TOOL, arguments, setup);
}

tool_run run_program(const std::string& program, const std::vector<std::string>& arguments, const run_setup& setup) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = pointers_to(words);
  variables changes = setup.environment;
  std::unique_ptr<scratch_directory> cache_home;
  if (!is_set_by(changes, "XDG_CACHE_HOME=")) {
    cache_home = std::make_unique<scratch_directory>();
    changes.emplace_back("XDG_CACHE_HOME", cache_home->path());
  }
  std::vector<std::string> environment = environment_for_run(std::move(changes));
  const std::vector<char*> envp = pointers_to(environment);

  int out[2];
  int err[2];
  if (setup.output == output_to::terminal) {
    termios raw{};
    ::cfmakeraw(&raw);
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 24;
    if (::openpty(&out[0], &out[1], nullptr, &raw, &size) != 0) throw std::runtime_error("openpty failed");
  } else {
    make_pipe(out);
  }
  if (setup.output == output_to::gone_reader) {
    ::close(out[0]);
    out[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // read as an empty output
  }
  if (setup.stderr_on_terminal) {
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 24;
    if (::openpty(&err[0], &err[1], nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  } else {
    make_pipe(err);
  }

  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // The test's own dispositions (the test server ignores SIGPIPE) are not the child's.
    for (const int reset : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) ::signal(reset, SIG_DFL);
    for (const int ignored : setup.ignored_signals) ::signal(ignored, SIG_IGN);
    const rlimit no_core{0, 0};  // a run ended by SIGABRT leaves no core file in the build
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (setup.file_size_limit >= 0) {
      const rlim_t bytes = static_cast<rlim_t>(setup.file_size_limit);
      const rlimit file_size{bytes, bytes};
      ::setrlimit(RLIMIT_FSIZE, &file_size);
    }
    const int no_input = ::open("/dev/null", O_RDONLY);
    ::dup2(no_input, STDIN_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    if (setup.output == output_to::full_device) {
      ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO);
    } else if (setup.output == output_to::closed) {
      ::close(STDOUT_FILENO);
    } else {
      ::dup2(out[1], STDOUT_FILENO);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);

  tool_run run;
  const auto deadline = started + setup.limit;
  bool out_open = true;
  bool err_open = true;
  bool signal_due = setup.signal != 0;
  while ((out_open || err_open) && !run.hung) {
    const auto now = std::chrono::steady_clock::now();
    if (signal_due && now - started >= setup.signal_after && run.out.find(setup.signal_when_out) != std::string::npos) {
      ::kill(child, setup.signal);
      signal_due = false;
    }
    pollfd watched[2] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    if (left.count() <= 0) {
      run.hung = true;
      break;
    }
    if (signal_due) left = std::min(left, std::chrono::milliseconds(10));
    if (::poll(watched, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (out_open && watched[0].revents != 0) out_open = drain(out[0], run.out);
    if (err_open && watched[1].revents != 0) err_open = drain(err[0], run.err);
  }
  if (run.hung) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(out[0]);
  ::close(err[0]);
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  if (!run.hung && WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

std::string how_it_ended(const tool_run& run) {
  if (run.hung) return "hung";
  if (run.signal != 0) return "signal " + std::to_string(run.signal);
  return "exit " + std::to_string(run.exit_code);
}
