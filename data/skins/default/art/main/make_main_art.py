#!/usr/bin/env python3
"""Draws the main screen's sprites: art/main/*.svg and art/main_marks/main_marks.svg.

Run it after changing a cell; it prints where each cell lies (sprite, cell, x, width, height),
which is what the picture lines of main.skinsrc point at. Cells sit side by side in one row with
a keyed column between them, so that a nine-part picture never reads its neighbour.
"""
import os

ART = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEXT, SECONDARY, SURFACE, DIVIDER, ACCENT = '#1C1E21', '#5F6368', '#F3F4F6', '#E1E3E6', '#2F6FEB'
WHITE, TINT, PRESSED = '#FFFFFF', '#DCE6FC', '#E8EAED'
ROW_TINT = '#E8EFFD'
MENU_PRESSED = '#E4E6E9'

ICONS = {
    'contacts': '<circle cx="12" cy="8" r="4"/><path d="M4 21v-1a6 6 0 0 1 6-6h4a6 6 0 0 1 6 6v1"/>',
    'favorites': '<polygon points="12,3.4 14.51,9.44 21.04,9.96 16.07,14.22 17.58,20.59 12,17.18 6.42,20.59 7.93,14.22 2.96,9.96 9.49,9.44"{fill}/>',
    'recent': '<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3 2"/>',
    'menu': '<path d="M4 6h16M4 12h16M4 18h16"/>',
    'back': '<path d="M19 12H5"/><polyline points="11,6 5,12 11,18"/>',
    'search': '<circle cx="10.5" cy="10.5" r="6.5"/><path d="M15.5 15.5L21 21"/>',
}

def icon(name, x, y, size, color, filled=False):
    body = ICONS[name].replace('{fill}', f' fill="{color}"' if filled else '')
    k = size / 24
    return (f'<g transform="translate({x} {y}) scale({k:g})" fill="none" stroke="{color}" '
            f'stroke-width="2" stroke-linecap="round" stroke-linejoin="round">{body}</g>')

class Sprite:
    def __init__(self, name):
        self.name, self.parts, self.cells, self.x, self.height = name, [], {}, 0, 0
    def cell(self, key, w, h, body):
        x = self.x
        self.parts.append(f'<g transform="translate({x} 0)">{body}</g>')
        self.cells[key] = (x, w, h)
        self.x += w + 1  # a keyed column between cells
        self.height = max(self.height, h)
    def write(self, folder):
        os.makedirs(folder, exist_ok=True)
        w, h = self.x - 1, self.height
        with open(os.path.join(folder, self.name + '.svg'), 'w') as f:
            f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
                    f'viewBox="0 0 {w} {h}">\n')
            for p in self.parts:
                f.write('  ' + p + '\n')
            f.write('</svg>\n')

def rect(x, y, w, h, color, r=0):
    rr = f' rx="{r}"' if r else ''
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}"{rr} fill="{color}"/>'

# Per layout (sprite suffix): tab cell size, icon size, the checked tab's pill (x, y, w, h) and
# where the icon sits in the cell; where a row's divider starts (under the text; the recent list's
# after its icon column); the letter bar's width (0: none); the prompt's size and corner radius;
# the key hint's size; the search field's height, its icon's size and the width of its left end.
LAYOUTS = {
    '': dict(tab=(120, 56), icon=24, pill=(28, 4, 64, 32), icon_at=(48, 8), inset=20,
             recent_inset=56, bar=24, prompt=(96, 16), hint=(18, 16), search=(40, 20, 44)),
    '_qvga': dict(tab=(60, 32), icon=16, pill=(10, 1, 40, 19), icon_at=(22, 3), inset=10,
                  recent_inset=28, bar=16, prompt=(56, 10), hint=(12, 11), search=(24, 14, 26)),
    '_keypad': dict(tab=(44, 24), icon=16, pill=(4, 2, 36, 20), icon_at=(14, 4), inset=6,
                    recent_inset=22, bar=0, prompt=None, hint=(10, 10), search=(16, 10, 18)),
}

table = {}
for suffix, L in LAYOUTS.items():
    s = Sprite('main_sprite' + suffix)
    tw, th = L['tab']
    px, py, pw, ph = L['pill']
    ix, iy = L['icon_at']
    for name in ('contacts', 'favorites', 'recent', 'menu'):
        base = rect(0, 0, tw, th, WHITE) + rect(0, 0, tw, 1, DIVIDER)
        s.cell(f'tab_{name}_normal', tw, th, base + icon(name, ix, iy, L['icon'], SECONDARY))
        s.cell(f'tab_{name}_pressed', tw, th, base + rect(px, py, pw, ph, PRESSED, ph / 2)
               + icon(name, ix, iy, L['icon'], TEXT))
        s.cell(f'tab_{name}_checked', tw, th, base + rect(px, py, pw, ph, TINT, ph / 2)
               + icon(name, ix, iy, L['icon'], ACCENT, filled=(name == 'favorites')))
    s.cell('bar', 3, th, rect(0, 0, 3, th, WHITE) + rect(0, 0, 3, 1, DIVIDER))
    s.cell('header', 3, 3, rect(0, 0, 3, 3, WHITE))
    for key, inset in (('row', L['inset']), ('recent_row', L['recent_inset'])):
        s.cell(key, inset + 2, 3, rect(0, 0, inset + 2, 3, WHITE) + rect(inset, 2, 2, 1, DIVIDER))
    s.cell('row_pressed', 3, 3, rect(0, 0, 3, 3, ROW_TINT))
    if L['bar']:
        s.cell('letters', L['bar'], 3, rect(0, 0, L['bar'], 3, WHITE))
    if L['prompt']:
        size, r = L['prompt']
        s.cell('prompt', size, size, rect(0, 0, size, size, ACCENT, r))
    # The search field: a rounded surface with the magnifier in its left end, and its flat
    # middle for the controls that lie on it.
    h, size, left = L['search']
    r = h // 2
    s.cell('search', left + 1 + r, h, rect(0, 0, left + 1 + r, h, WHITE)
           + rect(0, 0, left + 1 + r, h, SURFACE, r)
           + icon('search', (left - size) // 2 + 1, (h - size) // 2, size, SECONDARY))
    s.cell('search_fill', 3, 3, rect(0, 0, 3, 3, SURFACE))
    s.write(ART + '/main')
    table[s.name] = s.cells

# Kinds have no variants: one menu look for every screen.
m = Sprite('main_menu')
m.cell('menu_row', 3, 3, rect(0, 0, 3, 3, SURFACE) + rect(0, 0, 3, 1, DIVIDER))
m.cell('menu_row_pressed', 3, 3, rect(0, 0, 3, 3, MENU_PRESSED) + rect(0, 0, 3, 1, DIVIDER))
m.cell('menu_back', 56, 40, rect(0, 0, 56, 40, SURFACE) + rect(0, 0, 56, 1, DIVIDER)
       + icon('back', 16, 10, 20, ACCENT))
m.write(ART + '/main')
table[m.name] = m.cells

# Drawn at weight 128: the keypad cursor and the key hints.
k = Sprite('main_marks')
# The keypad cursor: an accent bar at the row's left and a tinted edge along its top and bottom.
# Its middle stays clear, so the row's text keeps its full contrast; at weight 128 a translucent
# pixel keeps half the row below it.
def tint(x, y, w, h):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" fill="#6F9BF1" fill-opacity="0.5"/>'
k.cell('cursor', 5, 7, tint(0, 0, 5, 2) + tint(0, 5, 5, 2) + rect(0, 0, 3, 7, ACCENT))
for suffix, L in LAYOUTS.items():
    w, h = L['hint']
    k.cell('hint' + suffix, w, h, rect(0, 0, w, h, SECONDARY, 3 if w > 12 else 2))
k.write(ART + '/main_marks')
table[k.name] = k.cells
for sprite, sprite_cells in table.items():
    for key, (x, w, h) in sprite_cells.items():
        print(f'{sprite} {key} x={x} w={w} h={h}')
