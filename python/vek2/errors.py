"""The exceptions of the vek2 package."""

from __future__ import annotations


class Error(Exception):
    """Bad input, as ``vek2sim`` reports it before a run: a scenario or script that does not
    read, an unknown class, a module that will not load, an argument out of its range.

    ``str(error)`` is what ``vek2sim`` prints after ``vek2sim: ``: ``FILE:LINE: message``,
    ``FILE: message`` or ``message``.
    """

    def __init__(self, message: str, file: str = "", line: int = 0) -> None:
        super().__init__(message, file, line)
        #: What is wrong.
        self.message = message
        #: The file at fault, empty when none.
        self.file = file
        #: Its line, 0 when the fault is the whole file or there is no file.
        self.line = line

    def __str__(self) -> str:
        if not self.file:
            return self.message
        if self.line <= 0:
            return f"{self.file}: {self.message}"
        return f"{self.file}:{self.line}: {self.message}"


class CommandError(Error):
    """A command that could not be carried out when it ran (no vessel of that name, a dock the
    world refuses, no input box open to type into, ...). The world is as it was before the
    command, and goes on."""
