#!/usr/bin/env python3
"""`melodara serve` at its limits: memory after many distinct requests, and a normal request
while thousands of idle connections are held.

  bench/serve_limits_bench.py                      # 100,000 requests, 10,000 idle connections
  bench/serve_limits_bench.py --requests 20000 --idle 2000

1. RSS (VmRSS, and the peak VmHWM) of the server after --requests distinct requests, each
   /api/get of one track with an unused 7 KB parameter that makes every request new to the
   answer memo (which keeps up to 64 MB of keys and bodies), sent by 8 clients on kept-alive
   connections.
2. --idle connections opened and left idle (as many as the open-files limit lets this
   process hold), then 50 requests one after another on a new connection each: their
   slowest and median times.

The server serves the bundled site (no page cache). Builds melodara first.
"""
import argparse
import os
import random
import resource
import socket
import string
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(ROOT, "build", "default", "tools", "melodara")
TARGET = ("/api/get?artist_name=Milena%20%C5%98ezn%C3%AD%C4%8Dkov%C3%A1&track_name=Pod%20l%C3%ADpou")


def rss_of(pid):
    values = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            name, _, rest = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                values[name] = int(rest.split()[0]) // 1024
    return values


def read_answer(sock, buffered):
    while b"\r\n\r\n" not in buffered:
        chunk = sock.recv(65536)
        if not chunk:
            raise ConnectionError("closed")
        buffered += chunk
    head, _, rest = buffered.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    while len(rest) < length:
        rest += sock.recv(65536)
    closing = b"\r\nconnection: close" in head.lower()
    return head.split(b"\r\n")[0], rest[length:], closing


def client(port, count, seed, failures):
    rng = random.Random(seed)
    sock = socket.create_connection(("127.0.0.1", port))
    buffered = b""
    for _ in range(count):
        filler = "".join(rng.choice(string.ascii_letters) for _ in range(16)) * 448  # 7 KB
        request = f"GET {TARGET}&unused={filler} HTTP/1.1\r\nHost: x\r\n\r\n".encode()
        try:
            sock.sendall(request)
            status, buffered, closing = read_answer(sock, buffered)
            if closing:  # the server's last answer on this connection (1000 per connection)
                sock.close()
                sock = socket.create_connection(("127.0.0.1", port))
                buffered = b""
        except (ConnectionError, OSError):
            sock = socket.create_connection(("127.0.0.1", port))
            buffered = b""
            failures.append("reconnect")
            continue
        if b" 200 " not in status:
            failures.append(status)
    sock.close()


def timed_request(port):
    started = time.perf_counter()
    sock = socket.create_connection(("127.0.0.1", port))
    sock.sendall(f"GET {TARGET} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n".encode())
    status, _, _ = read_answer(sock, b"")
    sock.close()
    return time.perf_counter() - started, status


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--requests", type=int, default=100_000)
    parser.add_argument("--idle", type=int, default=10_000)
    chosen = parser.parse_args()
    subprocess.run(["cmake", "--build", "--preset", "default", "-j2", "--target", "melodara"], cwd=ROOT,
                   check=True, stdout=subprocess.DEVNULL)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    idle = min(chosen.idle, hard - 200)
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    server = subprocess.Popen([TOOL, "serve", "--listen", f"127.0.0.1:{port}", "--max-connections", str(idle + 100)],
                              stderr=subprocess.PIPE, text=True)
    try:
        server.stderr.readline()
        print(f"start: RSS {rss_of(server.pid)['VmRSS']} MB")
        failures = []
        clients = [threading.Thread(target=client, args=(port, chosen.requests // 8, seed, failures)) for seed in range(8)]
        started = time.perf_counter()
        for one in clients:
            one.start()
        for one in clients:
            one.join()
        took = time.perf_counter() - started
        memory = rss_of(server.pid)
        print(f"{chosen.requests} distinct requests with a 7 KB parameter in {took:.1f} s "
              f"({len(failures)} not 200): RSS {memory['VmRSS']} MB, peak {memory['VmHWM']} MB")

        held = []
        for _ in range(idle):
            held.append(socket.create_connection(("127.0.0.1", port)))
        time.sleep(0.5)
        times = []
        statuses = set()
        for _ in range(50):
            took, status = timed_request(port)
            times.append(took * 1000)
            statuses.add(status)
        times.sort()
        print(f"{len(held)} idle connections held: 50 requests, median {times[25]:.1f} ms, slowest {times[-1]:.1f} ms, "
              f"statuses {sorted(s.decode() for s in statuses)}; RSS {rss_of(server.pid)['VmRSS']} MB")
        for sock in held:
            sock.close()
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    sys.exit(main())
