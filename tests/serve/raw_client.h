// A socket connected to the server, for clients that misbehave below HTTP: requests that a
// client library would tidy, or heads sent in pieces.
#pragma once

#include <string>

class raw_client {
 public:
  // Connects to 127.0.0.1:`port`; reads wait up to `wait_seconds`.
  explicit raw_client(int port, int wait_seconds = 15);
  ~raw_client();
  raw_client(const raw_client&) = delete;
  raw_client& operator=(const raw_client&) = delete;

  void send(const std::string& text);
  // Everything until the server closes the connection (or the wait passes).
  std::string read_all();
  // What arrives until `count` answers' heads and bodies are in (by Content-Length), or the
  // connection ends, or the wait passes.
  std::string read_answers(int count);
  // Whether the server has closed the connection (a read gives its end at once).
  bool closed_by_server();

 private:
  int socket_;
};

// The status lines in `received`, in order ("HTTP/1.1 200 OK").
std::string status_lines(const std::string& received);
