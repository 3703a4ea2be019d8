# The Python side of the template engine: the template base class, the item
# classes, platforms, logic parts and constants. Runs inside the module
# RTemplateAPI; the native helpers come from the built-in module _rtemplate.

import _rtemplate
import inspect as _inspect

# Template logics (stored in the job as its packet type).
kTemplateMultiframe = 1
kTemplateImageSlicing = 2
kTemplateBroadcast = 4
kTemplateSingleCommand = 8
kTemplateSingleHost = kTemplateSingleCommand

# Item types.
kItemFile = 1
kItemDouble = 2
kItemString = 3
kItemInteger = 4
kItemChoice = 5
kItemFolder = 6
kItemMultipleChoice = 7
kItemCheckBox = 8
kItemYesNo = 9

# Process detection logics of a platform.
kProcessDirect = 0
kProcessByName = 1

# Answers of onApplicationFinder: no scan, look for a module by name, or
# let onFindApplication inspect every searched folder.
kTemplateScanNone = 0
kTemplateScanModule = 1
kTemplateScanCustom = 2

# Field event activation codes.
kActivationNone = 0
kActivationOn = 1
kActivationOff = 2


def _text(value):
    """Default values and texts are kept as text, as the forms show them."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, bytes):
        return value.decode("utf-8", "replace")
    return str(value)


def _flag(value):
    return bool(int(value)) if not isinstance(value, bool) else value


class RTemplateError(object):
    """The result of a template check: empty when nothing is wrong."""
    kTemplateErrorTypeNone = 0
    kTemplateErrorTypeWarning = 1
    kTemplateErrorTypeError = 2

    def __init__(self, code=0, text="", errorType=0):
        self.code = int(code)
        self.text = _text(text)
        self.errorType = int(errorType)

    def isEmpty(self):
        return self.errorType == RTemplateError.kTemplateErrorTypeNone and not self.text

    def getCode(self):
        return self.code

    def getText(self):
        return self.text

    def getType(self):
        return self.errorType

    def __repr__(self):
        return "RTemplateError(%d, %r, %d)" % (self.code, self.text, self.errorType)


class RStringRef(object):
    """A text that a callback fills in (path out, module name out ...)."""

    def __init__(self, value=""):
        self.value = _text(value)

    def setString(self, value):
        self.value = _text(value)

    def getString(self):
        return self.value

    set = setString
    get = getString


class RValueRef(object):
    """A number that a callback fills in (progress out ...)."""

    def __init__(self, value=0):
        self.value = value

    def setValue(self, value):
        self.value = value

    def getValue(self):
        return self.value


class RPropertiesMap(object):
    """Named text values with a state flag: client template preferences and
    command-line preset items."""

    def __init__(self, entries=None):
        self._entries = {}
        if entries:
            for key, value in entries.items():
                if isinstance(value, (tuple, list)):
                    self._entries[_text(key)] = [_text(value[0]), bool(value[1])]
                else:
                    self._entries[_text(key)] = [_text(value), True]

    def getString(self, key, default=""):
        entry = self._entries.get(_text(key))
        return entry[0] if entry is not None else default

    def getState(self, key):
        entry = self._entries.get(_text(key))
        return bool(entry[1]) if entry is not None else False

    isEnabled = getState

    def hasKey(self, key):
        return _text(key) in self._entries

    def setString(self, key, value, state=True):
        self._entries[_text(key)] = [_text(value), bool(state)]

    def remove(self, key):
        self._entries.pop(_text(key), None)

    def keys(self):
        return sorted(self._entries.keys())

    def _export(self):
        return dict((k, [v[0], v[1]]) for k, v in self._entries.items())

    def __contains__(self, key):
        return self.hasKey(key)

    def __getitem__(self, key):
        return self.getString(key)

    def __setitem__(self, key, value):
        self.setString(key, value)

    def __len__(self):
        return len(self._entries)


class RTemplateItemEvent(object):
    def __init__(self, value, activation=0):
        self.value = _text(value)
        self.activation = int(activation)

    def getValue(self):
        return self.value

    def getActivationEvent(self):
        return self.activation


class RTemplateItemsFields(object):
    """Fields that a field handler asks the submission form to change."""

    def __init__(self):
        self._events = {}

    def setField(self, name, value, activation=kActivationNone):
        self._events[_text(name)] = RTemplateItemEvent(value, activation)

    addEvent = setField

    def getEvents(self):
        return dict(self._events)

    def _export(self):
        return dict((k, [e.value, e.activation]) for k, e in self._events.items())


class RTemplateItem(object):
    """One field of a template form. The three numeric flags after the
    default value are: activable, mandatory, substitution."""

    def __init__(self, itemType, name, description="", extendedDescription="",
                 defaultValue="", activable=0, mandatory=0, substitution=0,
                 defaultActivator=0):
        self.itemType = int(itemType)
        self.name = _text(name)
        self.description = _text(description)
        self.extendedDescription = _text(extendedDescription)
        self.defaultValue = _text(defaultValue)
        self.activable = _flag(activable)
        self.mandatory = _flag(mandatory)
        self.substitution = _flag(substitution)
        self.defaultActivator = _flag(defaultActivator)

    def getName(self):
        return self.name

    def getType(self):
        return self.itemType

    def getDescription(self):
        return self.description

    def getExtendedDescription(self):
        return self.extendedDescription

    def getDefaultValue(self):
        return self.defaultValue

    def setDefaultValue(self, value):
        self.defaultValue = _text(value)

    def getIsActivable(self):
        return self.activable

    def setIsActivable(self, value):
        self.activable = _flag(value)

    def getDefaultActivatorValue(self):
        return self.defaultActivator

    def setDefaultActivatorValue(self, value):
        self.defaultActivator = _flag(value)

    def getIsMandatory(self):
        return self.mandatory

    def setIsMandatory(self, value):
        self.mandatory = _flag(value)

    def getIsSubstitution(self):
        return self.substitution

    def setIsSubstitution(self, value):
        self.substitution = _flag(value)

    def _export(self):
        return {
            "type": self.itemType, "name": self.name,
            "description": self.description,
            "extendedDescription": self.extendedDescription,
            "defaultValue": self.defaultValue, "activable": self.activable,
            "defaultActivator": self.defaultActivator,
            "mandatory": self.mandatory, "substitution": self.substitution,
        }


class RTemplateItemFile(RTemplateItem):
    def __init__(self, name, description="", extendedDescription="", defaultValue="",
                 activable=0, mandatory=0, substitution=0, fileFilters="*.*",
                 saveDialog=0, defaultActivator=0):
        RTemplateItem.__init__(self, kItemFile, name, description, extendedDescription,
                               defaultValue, activable, mandatory, substitution,
                               defaultActivator)
        self.fileFilters = _text(fileFilters)
        self.saveDialog = _flag(saveDialog)

    def getFileFilters(self):
        return self.fileFilters

    def setFileFilters(self, value):
        self.fileFilters = _text(value)

    def getIsFileSaveDialog(self):
        return self.saveDialog

    def setIsFileSaveDialog(self, value):
        self.saveDialog = _flag(value)

    def _export(self):
        data = RTemplateItem._export(self)
        data["fileFilters"] = self.fileFilters
        data["saveDialog"] = self.saveDialog
        return data


class RTemplateItemFolder(RTemplateItem):
    def __init__(self, name, description="", extendedDescription="", defaultValue="",
                 activable=0, mandatory=0, substitution=0, defaultActivator=0):
        RTemplateItem.__init__(self, kItemFolder, name, description, extendedDescription,
                               defaultValue, activable, mandatory, substitution,
                               defaultActivator)


class RTemplateItemInteger(RTemplateItem):
    def __init__(self, name, description="", extendedDescription="", defaultValue=0,
                 activable=0, mandatory=0, substitution=0, defaultActivator=0):
        RTemplateItem.__init__(self, kItemInteger, name, description, extendedDescription,
                               defaultValue, activable, mandatory, substitution,
                               defaultActivator)


class RTemplateItemDouble(RTemplateItem):
    def __init__(self, name, description="", extendedDescription="", defaultValue=0.0,
                 activable=0, mandatory=0, substitution=0, defaultActivator=0):
        RTemplateItem.__init__(self, kItemDouble, name, description, extendedDescription,
                               defaultValue, activable, mandatory, substitution,
                               defaultActivator)


class RTemplateItemString(RTemplateItem):
    def __init__(self, name, description="", extendedDescription="", defaultValue="",
                 activable=0, mandatory=0, substitution=0, defaultActivator=0):
        RTemplateItem.__init__(self, kItemString, name, description, extendedDescription,
                               defaultValue, activable, mandatory, substitution,
                               defaultActivator)


RTemplateItemText = RTemplateItemString


class RTemplateItemCheckBox(RTemplateItem):
    def __init__(self, name, description="", extendedDescription="", defaultValue=0,
                 activable=0, mandatory=0, substitution=0, defaultActivator=0):
        RTemplateItem.__init__(self, kItemCheckBox, name, description, extendedDescription,
                               defaultValue, activable, mandatory, substitution,
                               defaultActivator)


class RTemplateItemYesNo(RTemplateItem):
    def __init__(self, name, description="", extendedDescription="", defaultValue=0,
                 activable=0, mandatory=0, substitution=0, defaultActivator=0):
        RTemplateItem.__init__(self, kItemYesNo, name, description, extendedDescription,
                               defaultValue, activable, mandatory, substitution,
                               defaultActivator)


class RTemplateItemComboItem(object):
    """One entry of a choice: the key is shown, the value is stored."""

    def __init__(self, key, value):
        self.key = _text(key)
        self.value = _text(value)

    def getKey(self):
        return self.key

    def getValue(self):
        return self.value


class RTemplateItemCombo(RTemplateItem):
    """A single choice; entries are (key shown, value stored) pairs."""

    def __init__(self, name, description="", extendedDescription="", defaultValue="",
                 activable=0, mandatory=0, substitution=0, items=None,
                 defaultActivator=0, itemType=kItemChoice):
        RTemplateItem.__init__(self, itemType, name, description, extendedDescription,
                               defaultValue, activable, mandatory, substitution,
                               defaultActivator)
        self.items = []
        for entry in items or []:
            if isinstance(entry, RTemplateItemComboItem):
                self.items.append(entry)
            else:
                self.addItem(entry[0], entry[1])

    def addItem(self, key, value):
        self.items.append(RTemplateItemComboItem(key, value))

    def getItems(self):
        return list(self.items)

    def _export(self):
        data = RTemplateItem._export(self)
        data["items"] = [[i.key, i.value] for i in self.items]
        return data


RTemplateItemChoice = RTemplateItemCombo


class RTemplateItemMultipleChoice(RTemplateItemCombo):
    def __init__(self, name, description="", extendedDescription="", defaultValue="",
                 activable=0, mandatory=0, substitution=0, items=None,
                 defaultActivator=0):
        RTemplateItemCombo.__init__(self, name, description, extendedDescription,
                                    defaultValue, activable, mandatory, substitution,
                                    items, defaultActivator, kItemMultipleChoice)


class RTemplateSliceBoundaries(object):
    """Where one slice of an image slicing job lies in the final picture."""

    def __init__(self):
        self.sliceFrameResolutionX = 0
        self.sliceFrameResolutionY = 0
        self.samplesOriginX = 0
        self.samplesOriginY = 0
        self.sliceWidth = 0
        self.sliceHeight = 0
        self.finalPositionX = 0
        self.finalPositionY = 0

    def setSliceFrameResolution(self, x, y):
        self.sliceFrameResolutionX = int(x)
        self.sliceFrameResolutionY = int(y)

    def setSliceFrameResolutionX(self, x):
        self.sliceFrameResolutionX = int(x)

    def setSliceFrameResolutionY(self, y):
        self.sliceFrameResolutionY = int(y)

    def getSliceFrameResolutionX(self):
        return self.sliceFrameResolutionX

    def getSliceFrameResolutionY(self):
        return self.sliceFrameResolutionY

    def setSamplesOrigin(self, x, y):
        self.samplesOriginX = int(x)
        self.samplesOriginY = int(y)

    def getSamplesOriginX(self):
        return self.samplesOriginX

    def getSamplesOriginY(self):
        return self.samplesOriginY

    def setSliceWidth(self, width):
        self.sliceWidth = int(width)

    def getSliceWidth(self):
        return self.sliceWidth

    def setSliceHeight(self, height):
        self.sliceHeight = int(height)

    def getSliceHeight(self):
        return self.sliceHeight

    def setFinalPosition(self, x, y):
        self.finalPositionX = int(x)
        self.finalPositionY = int(y)

    def setFinalPositionX(self, x):
        self.finalPositionX = int(x)

    def setFinalPositionY(self, y):
        self.finalPositionY = int(y)

    def getFinalPositionX(self):
        return self.finalPositionX

    def getFinalPositionY(self):
        return self.finalPositionY


class RTemplatePlatform(object):
    def __init__(self, code):
        self.code = code
        self.platformEnabled = False
        self.errorCheck = False
        self.enabledByDefault = False
        self.detectionLogic = kProcessDirect
        self.detectionProcessName = ""
        self.framesFloating = False
        self.clientItems = []

    def getPlatformCode(self):
        return self.code

    def setPlatformEnabled(self, value):
        self.platformEnabled = _flag(value)

    def getPlatformEnabled(self):
        return self.platformEnabled

    def setEnableErrorCheck(self, value):
        self.errorCheck = _flag(value)

    def getEnableErrorCheck(self):
        return self.errorCheck

    def setEnabledByDefault(self, value):
        self.enabledByDefault = _flag(value)

    def getEnabledByDefault(self):
        return self.enabledByDefault

    def setDetectionLogic(self, value):
        self.detectionLogic = int(value)

    def getDetectionLogic(self):
        return self.detectionLogic

    def setDetectionLogicProcessName(self, value):
        self.detectionProcessName = _text(value)

    def getDetectionLogicProcessName(self):
        return self.detectionProcessName

    def setFramesFloating(self, value):
        self.framesFloating = _flag(value)

    def getFramesFloating(self):
        return self.framesFloating

    def addClientConfigurationItem(self, item):
        if not isinstance(item, RTemplateItem):
            raise TypeError("addClientConfigurationItem expects an RTemplateItem")
        self.clientItems.append(item)

    def getClientConfigurationItems(self):
        return list(self.clientItems)

    def _export(self):
        return {
            "code": self.code, "enabled": self.platformEnabled,
            "errorCheck": self.errorCheck, "enabledByDefault": self.enabledByDefault,
            "detectionLogic": self.detectionLogic,
            "detectionProcessName": self.detectionProcessName,
            "framesFloating": self.framesFloating,
            "clientItems": [i._export() for i in self.clientItems],
        }


class RTemplateMultiframe(object):
    def __init__(self):
        self.frameCheck = False
        self.movieAssembler = False

    def setEnableFrameCheck(self, value):
        self.frameCheck = _flag(value)

    def getEnableFrameCheck(self):
        return self.frameCheck

    def setEnableMovieAssembler(self, value):
        self.movieAssembler = _flag(value)

    def getEnableMovieAssembler(self):
        return self.movieAssembler

    def _export(self):
        return {"frameCheck": self.frameCheck, "movieAssembler": self.movieAssembler}


class RTemplateImageSlicing(object):
    def __init__(self):
        self.skipAssembler = False
        self.inputFormats = []
        self.outputFormats = []

    def setSkipAssembler(self, value):
        self.skipAssembler = _flag(value)

    def getSkipAssembler(self):
        return self.skipAssembler

    def addInputFileFormat(self, name, extension):
        self.inputFormats.append([_text(name), _text(extension)])

    def addOutputFileFormat(self, name, extension):
        self.outputFormats.append([_text(name), _text(extension)])

    def getInputFileFormats(self):
        return [tuple(f) for f in self.inputFormats]

    def getOutputFileFormats(self):
        return [tuple(f) for f in self.outputFormats]

    def _export(self):
        return {"skipAssembler": self.skipAssembler,
                "inputFormats": [list(f) for f in self.inputFormats],
                "outputFormats": [list(f) for f in self.outputFormats]}


class RTemplate(object):
    """Base class of every job template. A template file derives a class from
    it, sets it up in __init__, overrides the callbacks it needs and hands
    one instance to manager.installPyTemplate()."""

    def __init__(self):
        self._id = None
        self._name = ""
        self._description = ""
        self._logic = kTemplateMultiframe
        self._defaultPriority = 1
        self._defaultPools = ""
        self._defaultExcludedPools = ""
        self._maximumLicenses = 0
        self._licensesGroup = ""
        self._delayGroup = ""
        self._delay = 0
        self._additionalFlags = False
        self._items = []
        self._mappings = {}
        self._additionalItems = []
        self.multiframe = RTemplateMultiframe()
        self.imageSlicing = RTemplateImageSlicing()
        self.platformWindows = RTemplatePlatform(1)
        self.platformLinux = RTemplatePlatform(2)
        self.platformOSX = RTemplatePlatform(4)

    # Identity and defaults.
    def setID(self, uid):
        self._id = int(uid)

    SetID = setID

    def getID(self):
        return self._id if self._id is not None else 0

    GetID = getID

    def setName(self, name):
        self._name = _text(name)

    def getName(self):
        return self._name

    def setDescription(self, text):
        self._description = _text(text)

    def getDescription(self):
        return self._description

    def setTemplateLogic(self, logic):
        self._logic = int(logic)

    def getTemplateLogic(self):
        return self._logic

    def setDefaultPriority(self, value):
        self._defaultPriority = int(value)

    def getDefaultPriority(self):
        return self._defaultPriority

    def setDefaultPools(self, value):
        self._defaultPools = _text(value)

    def getDefaultPools(self):
        return self._defaultPools

    def setDefaultExcludedPools(self, value):
        self._defaultExcludedPools = _text(value)

    def getDefaultExcludedPools(self):
        return self._defaultExcludedPools

    def setMaximumLicenses(self, value):
        self._maximumLicenses = int(value)

    def getMaximumLicenses(self):
        return self._maximumLicenses

    def setLicensesGroup(self, value):
        self._licensesGroup = _text(value)

    def getLicensesGroup(self):
        return self._licensesGroup

    def setDelayGroup(self, value):
        self._delayGroup = _text(value)

    def getDelayGroup(self):
        return self._delayGroup

    def setDelay(self, value):
        self._delay = int(value)

    def getDelay(self):
        return self._delay

    def setEnableAdditionalFlagsField(self, value):
        self._additionalFlags = _flag(value)

    def getEnableAdditionalFlagsField(self):
        return self._additionalFlags

    # Form items and their mapping to job attributes.
    def addSubmissionItem(self, item):
        if not isinstance(item, RTemplateItem):
            raise TypeError("addSubmissionItem expects an RTemplateItem")
        self._items.append(item)

    def getSubmissionItems(self):
        return list(self._items)

    def addMapping(self, itemName, attributeName):
        self._mappings[_text(itemName)] = _text(attributeName)

    def resolveMapping(self, itemName):
        itemName = _text(itemName)
        return self._mappings.get(itemName, itemName)

    def addSubmissionAdditionalItem(self, groupName, item=None):
        # Also accepts (item, groupName) and a bare item (group "").
        if isinstance(groupName, RTemplateItem):
            groupName, item = (_text(item) if item is not None else ""), groupName
        if not isinstance(item, RTemplateItem):
            raise TypeError("addSubmissionAdditionalItem expects an RTemplateItem")
        groupName = _text(groupName)
        for group in self._additionalItems:
            if group[0] == groupName:
                group[1].append(item)
                return
        self._additionalItems.append([groupName, [item]])

    def getPlatform(self, code):
        return {1: self.platformWindows, 2: self.platformLinux,
                4: self.platformOSX}.get(int(code))

    def _export(self):
        return {
            "id": self._id, "name": self._name, "description": self._description,
            "logic": self._logic, "defaultPriority": self._defaultPriority,
            "defaultPools": self._defaultPools,
            "defaultExcludedPools": self._defaultExcludedPools,
            "maximumLicenses": self._maximumLicenses,
            "licensesGroup": self._licensesGroup, "delayGroup": self._delayGroup,
            "delay": self._delay, "additionalFlags": self._additionalFlags,
            "items": [i._export() for i in self._items],
            "mappings": dict(self._mappings),
            "additionalItems": [[g[0], [i._export() for i in g[1]]]
                                for g in self._additionalItems],
            "multiframe": self.multiframe._export(),
            "imageSlicing": self.imageSlicing._export(),
            "platforms": [self.platformWindows._export(), self.platformLinux._export(),
                          self.platformOSX._export()],
        }


class RManager(object):
    """The template manager as templates see it. installPyTemplate hands the
    template to the manager that is parsing this file."""
    _instance = None

    @staticmethod
    def getUniqueClass(*unused):
        if RManager._instance is None:
            RManager._instance = RManager()
        return RManager._instance

    def installPyTemplate(self, template):
        if not isinstance(template, RTemplate):
            raise TypeError("installPyTemplate expects an instance of a class derived "
                            "from RTemplateAPI.RTemplate")
        _rtemplate.installTemplate(template)

    def resolveMappingToJob(self, uid, itemName):
        return _rtemplate.resolveMapping(int(uid), _text(itemName))

    def getNextFreeUID(self):
        return _rtemplate.nextFreeUid()

    def getTemplateIDs(self):
        return _rtemplate.templateIds()


def _positionalCount(function):
    """How many positional arguments a callback takes (None: any number)."""
    try:
        signature = _inspect.signature(function)
    except (TypeError, ValueError):
        return None
    count = 0
    for parameter in signature.parameters.values():
        if parameter.kind == parameter.VAR_POSITIONAL:
            return None
        if parameter.kind in (parameter.POSITIONAL_ONLY, parameter.POSITIONAL_OR_KEYWORD):
            count += 1
    return count


class _Missing(object):
    pass


_missing = _Missing()


def _invoke(template, name, args):
    """Calls a callback with as many of the arguments as it declares; a
    callback the template does not define gives _missing."""
    function = getattr(template, name, None)
    if function is None or not callable(function):
        return _missing
    count = _positionalCount(function)
    if count is not None:
        args = tuple(args)[:count]
    return function(*args)
