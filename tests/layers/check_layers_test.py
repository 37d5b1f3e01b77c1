#!/usr/bin/env python3
"""The layer checker on small source trees, one use a case."""

import pathlib
import tempfile
import unittest

import check_layers

MAIN_FORM = "#pragma once\nclass MainForm : public Container {\n};\n"


class CheckLayersTest(unittest.TestCase):
    def violations(self, files):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            for name, text in files.items():
                path = root / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text, encoding="utf-8")
            return check_layers.violations(root)

    def test_uses_against_the_order_are_named_with_file_line_and_layers(self):
        cases = [
            ("an include upwards",
             {"graphics/fill.cpp": '#include "graphics/fill.h"\n#include "screens/main_form.h"\n',
              "screens/main_form.h": MAIN_FORM},
             ["graphics/fill.cpp:2: graphics includes screens/main_form.h of screens"]),
            ("a forward declaration upwards",
             {"graphics/fill.h": "#pragma once\nnamespace pelicardia {\nclass MainForm;\n}\n",
              "screens/main_form.h": MAIN_FORM},
             ["graphics/fill.h:3: graphics declares MainForm of screens"]),
            ("an include sideways",
             {"contacts/document.h": '#include "controls/button.h"\n',
              "controls/button.h": "class Button {};\n"},
             ["contacts/document.h:1: contacts includes controls/button.h of controls"]),
            ("the enclosing folder's layer using a nested one",
             {"graphics/picture.cpp": '\n#include "graphics/display/display.h"\n'},
             ["graphics/picture.cpp:2: graphics includes graphics/display/display.h of display"]),
            ("a definition over several lines",
             {"skin/format/skin_image.h": "struct Control;\n",
              "skin/control.h": "struct Control\n    : public Base\n{\n};\n"},
             ["skin/format/skin_image.h:1: skin format declares Control of skin"]),
        ]
        for title, files, expected in cases:
            with self.subTest(title):
                self.assertEqual(self.violations(files), expected)

    def test_uses_along_the_order_pass(self):
        cases = [
            ("downwards", {"screens/main_form.cpp": '#include "contacts/document.h"\n'
                                                   '#include "graphics/fill.h"\n'}),
            ("a nested layer using its enclosing one",
             {"graphics/display/sdl/sdl_display.cpp": '#include "graphics/render_surface.h"\n'}),
            ("within a layer", {"contacts/services/vcard.cpp": '#include "contacts/contact.h"\n'}),
            ("a class of no layer", {"graphics/display/sdl/sdl_display.h": "struct SDL_Window;\n"}),
            ("a class that its own layer defines too",
             {"skin/container.h": "class Notice;\n", "skin/control.cpp": "class Notice {};\n",
              "app/application.cpp": "class Notice {};\n"}),
            ("a declaration in a comment",
             {"platform/window.h": "// class MainForm; lives above\n", "screens/main_form.h": MAIN_FORM}),
        ]
        for title, files in cases:
            with self.subTest(title):
                self.assertEqual(self.violations(files), [])


if __name__ == "__main__":
    unittest.main()
