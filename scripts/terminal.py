#!/usr/bin/env python3
"""Runs a command in a terminal of its own, as a user at a terminal does, and types Ctrl-C.

usage: python3 scripts/terminal.py [--ctrl-c-after SECONDS | --ctrl-c-on TEXT |
                                    --ctrl-c-while-running TEXT] [--limit SECONDS]
                                   -- COMMAND [ARGUMENT...]

The command runs in a new pseudo-terminal, as the foreground process group of a session of its
own, the way a shell in a terminal window runs it. Ctrl-C is typed as a user types it: the
terminal's interrupt character, written to the terminal, which then sends SIGINT to every
process of that group. --ctrl-c-after types it that many seconds after the start; --ctrl-c-on
as soon as TEXT has appeared in the output; --ctrl-c-while-running as soon as a process of the
command's session has TEXT in its command line (a compiler on a file, say). The terminal neither echoes the keys nor turns "\n"
into "\r\n", so that the output is the programs' own, byte for byte. When the command has ended,
the terminal is closed, as a terminal window is, which hangs up whatever the command left
behind in it.

Writes the command's output to standard output and, on standard error, one line: "exit STATUS"
or "killed by SIGNAL", then "after SECONDS s", then when Ctrl-C was typed. Exits with the
command's status (128 + the signal's number when a signal ended it); with 5 when the command
had not ended after --limit seconds (default 600), after SIGKILL to its session.
"""
import argparse
import os
import pty
import select
import signal
import sys
import termios
import time


def processes_in_session(session):
    """The command lines of the processes whose session is `session`, but for its leader (the
    command itself, which is this script until it has started the command)."""
    lines = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == session:
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as stat:
                fields = stat.read().rsplit(b")", 1)[1].split()
            if int(fields[3]) != session:  # after the name: state, ppid, pgrp, session
                continue
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                lines.append(cmdline.read().replace(b"\0", b" ").decode(errors="replace"))
        except (OSError, IndexError, ValueError):
            continue
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    when = parser.add_mutually_exclusive_group()
    when.add_argument("--ctrl-c-after", type=float, metavar="SECONDS")
    when.add_argument("--ctrl-c-on", metavar="TEXT")
    when.add_argument("--ctrl-c-while-running", metavar="TEXT")
    parser.add_argument("--limit", type=float, default=600.0, metavar="SECONDS")
    parser.add_argument("command", nargs="+")
    options = parser.parse_args()

    pid, terminal = pty.fork()
    if pid == 0:
        modes = termios.tcgetattr(0)
        modes[1] &= ~termios.ONLCR
        modes[3] &= ~termios.ECHO
        termios.tcsetattr(0, termios.TCSANOW, modes)
        try:
            os.execvp(options.command[0], options.command)
        finally:
            os._exit(127)

    start = time.monotonic()
    output = bytearray()
    typed = None
    status = None
    ended_at = None
    while True:
        now = time.monotonic() - start
        if typed is None and status is None:
            due = (
                (options.ctrl_c_after is not None and now >= options.ctrl_c_after)
                or (options.ctrl_c_on is not None and options.ctrl_c_on.encode() in output)
                or (options.ctrl_c_while_running is not None
                    and any(options.ctrl_c_while_running in line
                            for line in processes_in_session(pid))))
            if due:
                os.write(terminal, b"\x03")
                typed = now
        if status is None:
            done, status_word = os.waitpid(pid, os.WNOHANG)
            if done:
                status = status_word
                ended_at = now
            elif now > options.limit:
                os.killpg(pid, signal.SIGKILL)
                sys.stdout.buffer.write(bytes(output))
                print(f"not ended after {options.limit:.0f} s; killed", file=sys.stderr)
                return 5
        # What the command's last programs wrote may still be on its way: read until the terminal
        # has no writer left, or for a second at most once the command has ended.
        if ended_at is not None and now - ended_at > 1.0:
            break
        ready, _, _ = select.select([terminal], [], [], 0.02)
        if ready:
            try:
                data = os.read(terminal, 65536)
            except OSError:
                data = b""
            if not data:
                if status is None:
                    _, status = os.waitpid(pid, 0)
                    ended_at = time.monotonic() - start
                break
            output += data
    os.close(terminal)

    sys.stdout.buffer.write(bytes(output))
    sys.stdout.flush()
    typed_text = f"; Ctrl-C typed after {typed:.2f} s" if typed is not None else "; no Ctrl-C typed"
    if os.WIFSIGNALED(status):
        number = os.WTERMSIG(status)
        print(f"killed by {signal.Signals(number).name} after {ended_at:.2f} s{typed_text}",
              file=sys.stderr)
        return 128 + number
    code = os.WEXITSTATUS(status)
    print(f"exit {code} after {ended_at:.2f} s{typed_text}", file=sys.stderr)
    return code


if __name__ == "__main__":
    sys.exit(main())
