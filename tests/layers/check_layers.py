#!/usr/bin/env python3
"""Checks that every file under a source folder uses only the layers below its own.

A file uses a layer when it includes one of that layer's headers or forward-declares a class that
the layer defines. Prints each use against the order as FILE:LINE and exits 1 when there is one.

    check_layers.py SRC
"""

import pathlib
import re
import sys

BELOW = "every layer above in this table"

# The layers from the bottom up: name, folder under the source folder, and what it may use
# besides itself. A file belongs to the layer of the longest folder that holds it.
LAYERS = [
    ("platform", "platform", ()),
    ("runtime", "runtime", BELOW),
    ("graphics", "graphics", BELOW),
    ("display", "graphics/display", BELOW),
    ("window", "window", BELOW),
    # The format alone, as the build's skin compiler needs it.
    ("skin format", "skin/format", ("platform", "runtime", "graphics")),
    ("skin", "skin", BELOW),
    ("controls", "controls", BELOW),
    # Beside the controls. The store hears the folder's change notices as a hook on the main
    # window. The modules loaded on first use are files of this layer too, and keep its order:
    # the store over evolution-data-server (services/eds_store_module.cpp) and the matcher of
    # phone numbers (number_match_module.cpp).
    ("contacts", "contacts", ("platform", "runtime", "graphics", "window", "skin")),
    ("screens", "screens", BELOW),
    ("app", "app", BELOW),
]

SOURCE_SUFFIXES = {".h", ".cpp", ".inc"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FORWARD_DECLARATION = re.compile(r"^\s*(?:class|struct)\s+(\w+)\s*;")
DEFINITION = re.compile(r"\b(?:class|struct)\s+(\w+)\s*(?:final\s*)?(?::[^;{]*)?\{")


def allowed_uses():
    allowed = {}
    earlier = []
    for name, _, uses in LAYERS:
        allowed[name] = set(earlier if uses == BELOW else uses) | {name}
        earlier.append(name)
    return allowed


def layer_of(relative):
    """The layer of a path relative to the source folder, or None outside every layer."""
    best = None
    for name, folder, _ in LAYERS:
        if relative.startswith(folder + "/") and (best is None or len(folder) > len(best[1])):
            best = (name, folder)
    return best[0] if best else None


def sources(root):
    return sorted(path for path in root.rglob("*") if path.suffix in SOURCE_SUFFIXES)


def defining_layers(root, files):
    """For each class name, the layers whose files define it."""
    layers = {}
    for path in files:
        layer = layer_of(path.relative_to(root).as_posix())
        for match in DEFINITION.finditer(path.read_text(encoding="utf-8")):
            layers.setdefault(match.group(1), set()).add(layer)
    return layers


def violations(root):
    files = sources(root)
    allowed = allowed_uses()
    definitions = defining_layers(root, files)
    found = []
    for path in files:
        relative = path.relative_to(root).as_posix()
        layer = layer_of(relative)
        if layer is None:
            continue
        lines = path.read_text(encoding="utf-8").splitlines()
        for number, line in enumerate(lines, start=1):
            include = INCLUDE.match(line)
            if include:
                used = layer_of(include.group(1))
                if used is not None and used not in allowed[layer]:
                    found.append(f"{relative}:{number}: {layer} includes "
                                 f"{include.group(1)} of {used}")
                continue
            declaration = FORWARD_DECLARATION.match(line)
            if declaration:
                name = declaration.group(1)
                owners = definitions.get(name, set()) - {None}
                if owners and not owners & allowed[layer]:
                    owner = ", ".join(sorted(owners))
                    found.append(f"{relative}:{number}: {layer} declares {name} of {owner}")
    return found


def main(arguments):
    if len(arguments) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    root = pathlib.Path(arguments[1])
    if not root.is_dir():
        print(f"check_layers: no folder {root}", file=sys.stderr)
        return 2
    found = violations(root)
    for line in found:
        print(line)
    if found:
        order = ", ".join(name for name, _, _ in LAYERS)
        print(f"{len(found)} uses against the layer order ({order})")
        return 1
    print(f"{len(sources(root))} files keep the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
