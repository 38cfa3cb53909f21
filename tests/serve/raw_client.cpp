#include "raw_client.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

raw_client::raw_client(int port, int wait_seconds) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(socket_);
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
  timeval wait{wait_seconds, 0};
  ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
}

raw_client::~raw_client() { ::close(socket_); }

void raw_client::send(const std::string& text) { ::send(socket_, text.data(), text.size(), MSG_NOSIGNAL); }

std::string raw_client::read_all() {
  std::string all;
  char buffer[4096];
  ssize_t count = 0;
  while ((count = ::recv(socket_, buffer, sizeof(buffer), 0)) > 0) all.append(buffer, static_cast<std::size_t>(count));
  return all;
}

std::string raw_client::read_answers(int count) {
  std::string all;
  char buffer[4096];
  while (true) {
    // Whole answers so far: each head, then as many bytes as its Content-Length says.
    int whole = 0;
    std::size_t at = 0;
    while (true) {
      const std::size_t head_end = all.find("\r\n\r\n", at);
      if (head_end == std::string::npos) break;
      std::size_t length = 0;
      const std::size_t field = all.find("Content-Length: ", at);
      if (field != std::string::npos && field < head_end) length = std::stoul(all.substr(field + 16));
      const std::size_t end = head_end + 4 + length;
      if (end > all.size()) break;
      ++whole;
      at = end;
    }
    if (whole >= count) return all;
    const ssize_t received = ::recv(socket_, buffer, sizeof(buffer), 0);
    if (received <= 0) return all;
    all.append(buffer, static_cast<std::size_t>(received));
  }
}

bool raw_client::closed_by_server() {
  pollfd watched{socket_, POLLIN, 0};
  if (::poll(&watched, 1, 2000) != 1) return false;
  char byte = 0;
  return ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

std::string status_lines(const std::string& received) {
  std::string lines;
  for (std::size_t at = received.find("HTTP/1."); at != std::string::npos; at = received.find("HTTP/1.", at + 1)) {
    if (at != 0 && received.compare(at - 1, 1, "\n") != 0 && received.compare(at - 1, 1, "}") != 0) continue;
    lines += received.substr(at, received.find("\r\n", at) - at) + "\n";
  }
  return lines;
}
