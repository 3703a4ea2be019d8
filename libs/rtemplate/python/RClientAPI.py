# The Python side of the farm object API: platform constants, the job and
# chunk records handed to template callbacks, and the functions that the
# program registers (the console plugs its own in). Runs inside the module
# RClientAPI; the native helpers come from the built-in module _rclient.

import _rclient

kPlatformWindows = 1
kPlatformLinux = 2
kPlatformOSX = 4

# Chunk status bits.
kChunkOnHold = 1
kChunkSubmitted = 2
kChunkCompleted = 4
kChunkWarnings = 8
kChunkErrors = 16


def GetPlatform():
    """The platform this program runs on."""
    return _rclient.platform()


class _Record(object):
    """A farm record handed to Python as a copy of its fields. Every field
    has a getter and a setter named after it (getName, setName ...)."""

    def __init__(self, fields=None):
        object.__setattr__(self, "_fields", dict(fields or {}))

    def __getattr__(self, name):
        fields = object.__getattribute__(self, "_fields")
        if name.startswith("get") and name[3:] in fields:
            key = name[3:]
            return lambda: fields[key]
        if name.startswith("set") and name[3:] in fields:
            key = name[3:]

            def setter(value):
                current = fields[key]
                if isinstance(current, bool):
                    value = bool(value)
                elif isinstance(current, int):
                    value = int(value)
                elif isinstance(current, float):
                    value = float(value)
                elif isinstance(current, str):
                    value = str(value)
                fields[key] = value
            return setter
        raise AttributeError("%s has no attribute %s" % (type(self).__name__, name))

    def getFieldNames(self):
        return sorted(self._fields.keys())

    def _export(self):
        return dict(self._fields)


class RJob(_Record):
    """A job: its fields plus the named attributes (value, state)."""

    def __init__(self, fields=None, attributes=None):
        _Record.__init__(self, fields)
        object.__setattr__(self, "_attributes", {})
        for name, entry in (attributes or {}).items():
            self._attributes[str(name)] = [str(entry[0]), bool(entry[1]),
                                           bool(entry[2]) if len(entry) > 2 else False]

    def getID(self):
        return self._fields.get("JobId", -1)

    def attributeGetString(self, name, default=""):
        entry = self._attributes.get(str(name))
        return entry[0] if entry is not None else default

    def attributeGetState(self, name):
        entry = self._attributes.get(str(name))
        return entry[1] if entry is not None else False

    attributeIsEnabled = attributeGetState

    def attributeExists(self, name):
        return str(name) in self._attributes

    def attributeSetString(self, name, value, state=True, substitution=False):
        self._attributes[str(name)] = [str(value), bool(state), bool(substitution)]

    def attributeRemove(self, name):
        self._attributes.pop(str(name), None)

    def getAttributes(self):
        return dict((k, (v[0], v[1])) for k, v in self._attributes.items())

    def _export(self):
        return {"fields": dict(self._fields),
                "attributes": dict((k, list(v)) for k, v in self._attributes.items())}


class RChunk(_Record):
    pass


class RNode(_Record):
    pass


class RLog(_Record):
    pass


def __getattr__(name):
    # Functions registered by the program (the console's API among them).
    if not name.startswith("_") and _rclient.hasFunction(name):
        return lambda *args: _rclient.call(name, args)
    raise AttributeError("module RClientAPI has no attribute %s" % name)


def __dir__():
    names = [n for n in _rclient.functionNames() if not n.startswith("_")]
    return sorted(list(globals().keys()) + names)


# The console's functions (they fail with RuntimeError where the program
# is not the console).

def _console(name, *args):
    return _rclient.call("_console." + name, args)


def _job(record):
    return RJob(record["fields"], record["attributes"]) if record is not None else None


def _text(value):
    return value if isinstance(value, str) else str(value)


def HasRight(mask):
    return bool(_console("HasRight", int(mask)))


def SendMessage(code, payload, value=0):
    if isinstance(payload, str):
        payload = payload.encode("utf-8")
    return bool(_console("SendMessage", int(code), bytes(payload), int(value)))


def GetSelectedInstanceIds():
    return list(_console("GetSelectedInstanceIds"))


def GetSelectedChunkIds():
    jobId, chunkIds = _console("GetSelectedChunkIds")
    return jobId, list(chunkIds)


def GetAllInstances():
    return [RNode(fields) for fields in _console("GetAllInstances") if fields is not None]


def GetInstanceById(nodeId):
    fields = _console("GetInstanceById", int(nodeId))
    return RNode(fields) if fields is not None else None


def GetInstanceByName(name):
    fields = _console("GetInstanceByName", _text(name))
    return RNode(fields) if fields is not None else None


def GetJobChunks(jobId):
    return [RChunk(fields) for fields in _console("GetJobChunks", int(jobId)) if fields is not None]


def GetChunk(jobId, chunkId):
    fields = _console("GetChunk", int(jobId), int(chunkId))
    return RChunk(fields) if fields is not None else None


def SetChunkStatus(jobId, chunkId, kind):
    _console("SetChunkStatus", int(jobId), int(chunkId), int(kind))


def OpenJobChunks(jobId):
    _console("OpenJobChunks", int(jobId))


def GetAllJobs():
    return [_job(record) for record in _console("GetAllJobs") if record is not None]


def GetJobById(jobId):
    return _job(_console("GetJobById", int(jobId)))


def MoveJob(folderId, jobId):
    _console("MoveJob", int(folderId), int(jobId))


def SendPythonRequest(number, first, second, flag):
    _console("SendPythonRequest", int(number), _text(first), _text(second), bool(flag))


def SubmitJob(job):
    if not isinstance(job, RJob):
        raise TypeError("SubmitJob expects an RClientAPI.RJob")
    _console("SubmitJob", job._export())


def EditJob(job):
    if not isinstance(job, RJob):
        raise TypeError("EditJob expects an RClientAPI.RJob")
    _console("EditJob", job._export())


def GetAllLogs():
    return [RLog(fields) for fields in _console("GetAllLogs") if fields is not None]


def GetLogById(eventId):
    fields = _console("GetLogById", int(eventId))
    return RLog(fields) if fields is not None else None


def AddScript(actionName, groupName, location, content, launchingContext, launchingFilter=""):
    _console("AddScript", _text(actionName), _text(groupName), int(location), _text(content),
             int(launchingContext), _text(launchingFilter))
