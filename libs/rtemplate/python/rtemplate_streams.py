# Standard streams of the embedded interpreter: printed text goes to the
# program's output callbacks one whole line (or more) at a time, and reading
# standard input gives nothing, so input() ends at once instead of waiting.

import sys
import _rtemplate


class _OutputStream(object):
    encoding = "utf-8"
    errors = "replace"

    def __init__(self, stream):
        self._stream = stream
        self._pending = ""

    def write(self, text):
        if isinstance(text, bytes):
            text = text.decode("utf-8", "replace")
        elif not isinstance(text, str):
            raise TypeError("write() argument must be str, not %s" % type(text).__name__)
        self._pending += text
        # print() writes its text and then its line end: waiting for a
        # buffer that ends a line hands one print() over in one call.
        if self._pending.endswith("\n"):
            self.flush()
        elif len(self._pending) > 65536:
            cut = self._pending.rfind("\n")
            if cut >= 0:
                chunk = self._pending[:cut + 1]
                self._pending = self._pending[cut + 1:]
                _rtemplate.write(self._stream, chunk)
        return len(text)

    def writelines(self, lines):
        for line in lines:
            self.write(line)

    def flush(self):
        if self._pending:
            chunk = self._pending
            self._pending = ""
            _rtemplate.write(self._stream, chunk)

    def isatty(self):
        return False

    def readable(self):
        return False

    def writable(self):
        return True

    def seekable(self):
        return False

    def fileno(self):
        raise OSError("the template engine's output has no file descriptor")

    @property
    def closed(self):
        return False


class _EmptyInput(object):
    encoding = "utf-8"
    errors = "replace"

    def read(self, size=-1):
        return ""

    def readline(self, size=-1):
        return ""

    def readlines(self, hint=-1):
        return []

    def __iter__(self):
        return iter(())

    def isatty(self):
        return False

    def readable(self):
        return True

    def writable(self):
        return False

    def fileno(self):
        raise OSError("the template engine's input has no file descriptor")

    @property
    def closed(self):
        return False


sys.stdout = _OutputStream(1)
sys.stderr = _OutputStream(2)
sys.stdin = _EmptyInput()


# exit() and quit() end the running code with SystemExit, which the engine
# reports as an error; they never end the program.
class _Quitter(object):
    def __init__(self, name):
        self._name = name

    def __repr__(self):
        return "Use %s() to stop the running code" % self._name

    def __call__(self, code=None):
        raise SystemExit(code)


import builtins as _builtins
_builtins.exit = _Quitter("exit")
_builtins.quit = _Quitter("quit")
