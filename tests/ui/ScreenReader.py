#!/usr/bin/env python3
"""What a screen reader finds of one program on the accessibility bus.

An AT-SPI client, as Orca is one (python3-pyatspi): it finds the program
with the process id given, then answers requests, one JSON object a line on
standard input, with one JSON object a line on standard output carrying the
request's "id":

  {"op": "windows"}                  -> {"windows": [{"role", "name", "nodes": [node...]}]}
                                        ("nodes": false: the windows alone)
  {"op": "press", "name": N}         -> {"pressed": true}  (the control's Press action)
  {"op": "set_text", "name": N, "text": T} -> {"set": true}  (its editable text)
  {"op": "text", "name": N}          -> {"text": T}        (its text)

A node is {"role", "name", "description", "states", "labelledBy", "actions"}
and, where the control has text, "text". Controls are found by their
accessible name in any of the program's windows, waiting a little for a
window that is still opening. A request that fails gets {"error": why}.

The first line says whether the bus answered and the program is on it:
{"ready": true}, or {"ready": false, "bus": false, "why": ...} when the
accessibility bus cannot be reached.
"""

import json
import sys
import time

import pyatspi

WAIT_SECONDS = 10


def say(message):
    sys.stdout.write(json.dumps(message, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def program(pid):
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        if time.monotonic() > deadline:
            return None
        time.sleep(0.1)


def walk(accessible):
    yield accessible
    for child in accessible:
        if child is not None:
            yield from walk(child)


def node(accessible):
    found = {
        "role": accessible.getRoleName(),
        "name": accessible.name,
        "description": accessible.description,
        "states": [pyatspi.stateToString(s) for s in accessible.getState().getStates()],
        "labelledBy": [],
        "actions": [],
    }
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            found["labelledBy"] += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    try:
        action = accessible.queryAction()
        found["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    try:
        text = accessible.queryText()
        found["text"] = text.getText(0, -1)
    except NotImplementedError:
        pass
    return found


def control(app, name):
    """The control named `name` in any window, waiting for one that opens."""
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        app.clear_cache()
        for window in app:
            for accessible in walk(window):
                if accessible.name == name and accessible is not window:
                    return accessible
        if time.monotonic() > deadline:
            raise LookupError("no control named %r" % name)
        time.sleep(0.1)


def answer(app, request):
    op = request["op"]
    if op == "windows":
        app.clear_cache()
        windows = [{"role": w.getRoleName(), "name": w.name} for w in app]
        if request.get("nodes", True):
            for window, found in zip(app, windows):
                found["nodes"] = [node(a) for a in walk(window) if a is not window]
        return {"windows": windows}
    if op == "press":
        action = control(app, request["name"]).queryAction()
        names = [action.getName(i).lower() for i in range(action.nActions)]
        if "press" not in names:
            raise LookupError("%r cannot be pressed: %s" % (request["name"], names))
        return {"pressed": bool(action.doAction(names.index("press")))}
    if op == "set_text":
        editable = control(app, request["name"]).queryEditableText()
        return {"set": bool(editable.setTextContents(request["text"]))}
    if op == "text":
        return {"text": control(app, request["name"]).queryText().getText(0, -1)}
    raise ValueError("unknown request %r" % op)


def main():
    try:
        app = program(int(sys.argv[1]))
    except Exception as error:  # the registry (and so the bus) did not answer
        say({"ready": False, "bus": False, "why": str(error)})
        return 0
    if app is None:
        say({"ready": False, "bus": True, "why": "the program is not on the bus"})
        return 0
    say({"ready": True})
    for line in iter(sys.stdin.readline, ""):
        request = json.loads(line)
        try:
            reply = answer(app, request)
        except Exception as error:
            reply = {"error": "%s: %s" % (type(error).__name__, error)}
        reply["id"] = request.get("id")
        say(reply)
    return 0


if __name__ == "__main__":
    sys.exit(main())
