#!/usr/bin/env python3
"""Runs the console sessions of README.md as written and compares what they print with what
the README shows, so that a change of behaviour cannot leave the README behind.

    tests/readme/readme_sessions.py --tool build/default/tools/melodara [--project DIR]

A session is a ```console block: a line `$ COMMAND` is typed, the lines after it up to the
next `$ ` are what it prints (standard output and error as a terminal shows them; a command
ending in `\\` goes on on the next line). Each block runs in one bash, in a scratch copy of
the project's tracked files where `./run` runs the tool given, with HOME, XDG_CACHE_HOME and
TMPDIR in the scratch folder: nothing of the reader's is read or written. Where unshare is
allowed, everything runs in a network namespace of its own, so the README's fixed ports
(8080, 8765) are free whatever else runs on the machine.

Output is compared line by line as a terminal shows it (a CR LF line end as a line end; a last
line without its line end, which a terminal's prompt would end, as a line), ignoring only dates
(2026-12-12 14:14:24 UTC) and the folders of absolute paths
(/home/ada/.cache/melodara/pages.sqlite compares as pages.sqlite).

A comment on the line before a block says how to run it, invisibly when rendered:

    <!-- readme-check: background -->   the block's one command (a server) keeps running
                                        while the next console block runs, as in a terminal
                                        of its own; the lines the block shows are compared
                                        with the first lines it printed by then
    <!-- readme-check: skip REASON -->  not run (a session that cannot be deterministic)
"""
import argparse
import difflib
import fcntl
import os
import re
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

MARKER = re.compile(r"^<!--\s*readme-check:\s*(\S+)\s*(.*?)\s*-->\s*$")
FENCE_OPEN = re.compile(r"^(\s*)```console\s*$")
FENCE_CLOSE = re.compile(r"^\s*```\s*$")
COMMAND_SEPARATOR = "\x1e"  # between commands' outputs: a byte no session prints
BLOCK_SECONDS = 120
SERVER_START_SECONDS = 30
SERVER_LINES_SECONDS = 5

DATE = re.compile(r"\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?: ?(?:UTC|Z|[+-]\d{2}:?\d{2}))?")
# The folders of an absolute path: a '/' that starts a word (not the '//' of an address).
PATH_FOLDERS = re.compile(r"""(^|[\s"'(\[=])/(?:[^\s"'/]*/)*""")


class ReadmeError(Exception):
    pass


class Command:
    def __init__(self, line, text):
        self.line = line
        self.text = text
        self.expected = []


class Block:
    def __init__(self, line, mode):
        self.line = line
        self.mode = mode
        self.commands = []


def parse_readme(path):
    """The console blocks, each with its mode (run, background or skip) and its commands."""
    with open(path, encoding="utf-8") as readme:
        lines = readme.read().split("\n")
    blocks = []
    mode, mode_line = "run", None
    number = 0
    while number < len(lines):
        line = lines[number]
        number += 1
        marker = MARKER.match(line)
        if marker:
            if marker.group(1) not in ("background", "skip"):
                raise ReadmeError(f"{path}:{number}: unknown readme-check word {marker.group(1)!r}")
            mode, mode_line = marker.group(1), number
            continue
        fence = FENCE_OPEN.match(line)
        if not fence:
            if mode_line is not None and line.strip():
                raise ReadmeError(f"{path}:{mode_line}: a readme-check comment belongs right before a ```console block")
            continue
        indent = len(fence.group(1))
        block = Block(number, mode)
        mode, mode_line = "run", None
        continuing = None
        while True:
            if number >= len(lines):
                raise ReadmeError(f"{path}:{block.line}: the console block has no closing ```")
            text = lines[number][indent:] if lines[number][:indent].isspace() else lines[number].lstrip()
            number += 1
            if FENCE_CLOSE.match(text):
                break
            if continuing is not None:
                continuing.text += "\n" + (text[2:] if text.startswith("> ") else text)
            elif text.startswith("$ "):
                block.commands.append(Command(number, text[2:]))
                continuing = block.commands[-1]
            elif block.commands:
                block.commands[-1].expected.append(text)
            else:
                raise ReadmeError(f"{path}:{number}: a console block starts with a `$ ` command line")
            continuing = continuing if continuing and continuing.text.endswith("\\") else None
        if block.mode == "background" and len(block.commands) != 1:
            raise ReadmeError(f"{path}:{block.line}: a background block holds one command")
        blocks.append(block)
    return blocks


def normalised(line):
    return PATH_FOLDERS.sub(r"\1<folder>/", DATE.sub("<date>", line))


def project_files(project):
    """The project's tracked files (a reader's own outputs in the clone are not copied);
    every file but build output where the folder is no git checkout."""
    try:
        listed = subprocess.run(["git", "-C", project, "ls-files", "-z"], stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)
        if listed.returncode == 0 and listed.stdout:
            return [name for name in listed.stdout.decode().split("\0") if name]
    except OSError:
        pass  # no git
    files = []
    for folder, folders, names in os.walk(project):
        folders[:] = [f for f in folders if f not in (".git", "node_modules") and not f.startswith("build")]
        files += [os.path.relpath(os.path.join(folder, name), project) for name in names]
    return files


def make_scratch(project, tool):
    scratch = tempfile.mkdtemp(prefix="readme-sessions-")
    clone = os.path.join(scratch, "clone")
    for name in project_files(project):
        source = os.path.join(project, name)
        if os.path.isfile(source) or os.path.islink(source):
            os.makedirs(os.path.dirname(os.path.join(clone, name)), exist_ok=True)
            shutil.copy2(source, os.path.join(clone, name), follow_symlinks=False)
    # ./run builds the tool where it is missing or older than its sources; here it is built.
    run = os.path.join(clone, "run")
    with open(run, "w", encoding="utf-8") as shim:
        shim.write(f"#!/bin/sh\nexec {shlex.quote(os.path.abspath(tool))} \"$@\"\n")
    os.chmod(run, 0o755)
    home = os.path.join(scratch, "home")
    for folder in (home, os.path.join(home, ".cache"), os.path.join(scratch, "tmp")):
        os.makedirs(folder, exist_ok=True)
    environment = {name: value for name, value in os.environ.items() if not name.startswith(("XDG_", "LC_"))}
    environment.update(HOME=home, XDG_CACHE_HOME=os.path.join(home, ".cache"), TMPDIR=os.path.join(scratch, "tmp"),
                       LC_ALL="C.UTF-8", LANG="C.UTF-8")
    return scratch, clone, environment


def terminal_lines(text):
    """The lines a terminal shows for text: a CR before a line end (CR LF line ends) shows as
    nothing, and a last line without its line end gets one, as at the prompt that follows."""
    lines = text.split("\n")
    if lines[-1] == "":
        lines.pop()
    return [line[:-1] if line.endswith("\r") else line for line in lines]


def shown(line):
    """A line for the failure message, with what a terminal would not show escaped."""
    return "".join(c if c == "\t" or c.isprintable() else f"\\x{ord(c):02x}" for c in line)


class Shell:
    """One bash running a block's commands, its output (standard error with it) read as it comes."""

    def __init__(self, block, clone, environment):
        script = []
        for number, command in enumerate(block.commands):
            # The separator must not change $?, which a command may print (echo $?).
            script.append(f"{{ readme_check_status=$?; printf '{COMMAND_SEPARATOR}{number}{COMMAND_SEPARATOR}'; (exit $readme_check_status); }}")
            script.append(command.text)
        self.process = subprocess.Popen(
            ["bash", "--noprofile", "--norc", "-c", "\n".join(script)], cwd=clone, env=environment,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
        self.output = b""
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while chunk := os.read(self.process.stdout.fileno(), 65536):
            with self.changed:
                self.output += chunk
                self.changed.notify_all()

    def wait_for(self, ready, seconds):
        """Waits until ready(outputs) holds, the bash ends or the time is up; True when ready."""
        deadline = time.monotonic() + seconds
        with self.changed:
            while not ready(self.outputs()) and self.process.poll() is None:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.changed.wait(min(left, 0.1))
            return bool(ready(self.outputs()))

    def wait_end(self, seconds):
        """Waits for the bash to end; False when it was still running after the time."""
        try:
            self.process.wait(seconds)
            return True
        except subprocess.TimeoutExpired:
            return False

    def outputs(self):
        """Each command's output so far, as the lines a terminal shows."""
        text = self.output.decode("utf-8", errors="backslashreplace")
        parts = re.split(f"{COMMAND_SEPARATOR}\\d+{COMMAND_SEPARATOR}", text)[1:]
        return [terminal_lines(part) for part in parts]

    def stop(self):
        """Ends every process the block started (a server, a job left in the background)."""
        for stop_signal, seconds in ((signal.SIGTERM, 10), (signal.SIGKILL, 10)):
            try:
                os.killpg(self.process.pid, stop_signal)
            except ProcessLookupError:
                break
            try:
                self.process.wait(seconds)
                break
            except subprocess.TimeoutExpired:
                continue
        self.reader.join(5)


def compare(block, outputs, readme, background=False):
    """A failure text per command whose output differs from the README's."""
    failures = []
    for number, command in enumerate(block.commands):
        actual = outputs[number] if number < len(outputs) else None
        if actual is None:
            failures.append(report(readme, block, command, ["(the command did not run: the block ended or timed out)"]))
            continue
        if background:
            actual = actual[:len(command.expected)]
        expected_keys = [normalised(line) for line in command.expected]
        actual_keys = [normalised(line) for line in actual]
        if expected_keys == actual_keys:
            continue
        diff = []
        matcher = difflib.SequenceMatcher(a=expected_keys, b=actual_keys, autojunk=False)
        for tag, a_start, a_end, b_start, b_end in matcher.get_opcodes():
            if tag == "equal":
                diff += ["  " + shown(line) for line in command.expected[a_start:a_end]]
                continue
            # ndiff marks where the lines of a changed run differ (its "? " lines).
            diff += [line.rstrip("\n") for line in difflib.ndiff([shown(line) for line in command.expected[a_start:a_end]],
                                                                [shown(line) for line in actual[b_start:b_end]])]
        failures.append(report(readme, block, command, diff))
    return failures


def report(readme, block, command, diff):
    return "\n".join([
        f"{readme}:{command.line}: the README's console session (block at line {block.line}) prints otherwise now:",
        f"  $ {command.text}",
        "  --- what the README shows (-), what it printed (+); dates and folders of paths aside:",
        *["  " + line for line in diff],
        "  If the change is meant, show the new output in the README; else the change is a fault.",
    ])


def run_block(block, clone, environment, readme):
    shell = Shell(block, clone, environment)
    finished = shell.wait_end(BLOCK_SECONDS)
    shell.stop()  # and with it anything the block left running
    failures = compare(block, shell.outputs(), readme)
    if not finished:
        failures.append(f"{readme}:{block.line}: the console block did not end within {BLOCK_SECONDS} s")
    return failures


def run_blocks(blocks, clone, environment, readme):
    failures = []
    index = 0
    while index < len(blocks):
        block = blocks[index]
        index += 1
        if block.mode == "skip":
            continue
        if block.mode == "run":
            failures += run_block(block, clone, environment, readme)
            continue
        if index >= len(blocks) or blocks[index].mode != "run":
            raise ReadmeError(f"{readme}:{block.line}: a background block is followed by a console block to run")
        server = Shell(block, clone, environment)
        try:
            wanted = len(block.commands[0].expected)
            started = server.wait_for(lambda outputs: outputs and len(outputs[0]) >= min(wanted, 1),
                                      SERVER_START_SECONDS)
            if not started:
                failures += compare(block, server.outputs(), readme, background=True)
                failures.append(f"{readme}:{block.line}: the background command printed nothing within "
                                f"{SERVER_START_SECONDS} s, or ended")
                index += 1
                continue
            failures += run_block(blocks[index], clone, environment, readme)
            index += 1
            server.wait_for(lambda outputs: outputs and len(outputs[0]) >= wanted, SERVER_LINES_SECONDS)
            failures += compare(block, server.outputs(), readme, background=True)
        finally:
            server.stop()
    return failures


def loopback_up():
    """Brings up the loopback interface of a new network namespace (SIOCGIFFLAGS, SIOCSIFFLAGS)."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        request = struct.pack("16sH22x", b"lo", 0)
        flags = struct.unpack("16sH22x", fcntl.ioctl(probe, 0x8913, request))[1]
        fcntl.ioctl(probe, 0x8914, struct.pack("16sH22x", b"lo", flags | 0x1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True, help="the built melodara that ./run stands for")
    parser.add_argument("--project", default=os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder and name it")
    parser.add_argument("--own-network", action="store_true", help=argparse.SUPPRESS)
    arguments = parser.parse_args()

    if not arguments.own_network:
        can_unshare = shutil.which("unshare") and subprocess.run(
            ["unshare", "--net", "--map-root-user", "true"], stderr=subprocess.DEVNULL).returncode == 0
        if can_unshare:
            os.execvp("unshare", ["unshare", "--net", "--map-root-user", sys.executable,
                                  os.path.abspath(__file__), "--own-network", *sys.argv[1:]])
        print("readme_sessions: unshare is not allowed here: the sessions use the machine's own "
              "127.0.0.1, and fail where another program holds a port they name", file=sys.stderr)
    else:
        loopback_up()

    if not os.access(arguments.tool, os.X_OK):
        sys.exit(f"readme_sessions: no tool at {arguments.tool}: build it first: "
                 "cmake --build --preset default -j2 --target melodara")
    readme = os.path.join(arguments.project, "README.md")
    try:
        blocks = parse_readme(readme)
        scratch, clone, environment = make_scratch(arguments.project, arguments.tool)
        try:
            failures = run_blocks(blocks, clone, environment, readme)
        finally:
            if arguments.keep:
                print(f"readme_sessions: scratch folder kept: {scratch}")
            else:
                shutil.rmtree(scratch, ignore_errors=True)
    except ReadmeError as error:
        sys.exit(f"readme_sessions: {error}")
    for failure in failures:
        print(failure + "\n")
    ran = [block for block in blocks if block.mode != "skip"]
    commands = sum(len(block.commands) for block in ran)
    print(f"readme_sessions: {len(ran)} console sessions, {commands} commands, "
          f"{len(blocks) - len(ran)} marked skip: {len(failures)} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
