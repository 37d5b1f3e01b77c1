# Draws the SVG sources of the card and keyboard art (art/card_*, art/kbd_*) from the shared
# icons and the palette. Run it again after changing the card's or the keyboard's layout in the
# skin, then commit the SVGs it wrote.
import math, os, re
ROOT = os.path.dirname(os.path.abspath(__file__))
ICONS = ROOT + '/icons'
TEXT, SECOND, SURFACE, DIVIDER = '#1C1E21', '#5F6368', '#F3F4F6', '#E1E3E6'
ACCENT, ACCENT_DARK, DANGER, AMBER = '#2F6FEB', '#2459C7', '#D93025', '#F4B400'
DANGER_TINT, ACCENT_TINT = '#FBE4E2', '#E3ECFD'

def icon_body(name, colour=None):
    text = open(f'{ICONS}/{name}.svg').read()
    m = re.match(r'\s*<svg([^>]*)>(.*)</svg>\s*$', text, re.S)
    attrs, body = m.group(1), m.group(2)
    body = re.sub(r'<!--.*?-->', '', body, flags=re.S).strip()
    keep = ' '.join(a for a in re.findall(r'(?:fill|stroke[a-z-]*)="[^"]*"', attrs))
    if colour:
        keep = re.sub(r'stroke="#[0-9A-Fa-f]+"', f'stroke="{colour}"', keep)
        body = re.sub(r'(fill|stroke)="#1C1E21"', rf'\1="{colour}"', body)
    return keep, body

def place_icon(name, x, y, size=24, colour=None):
    keep, body = icon_body(name, colour)
    return (f'<svg x="{x}" y="{y}" width="{size}" height="{size}" viewBox="0 0 24 24" {keep}>'
            f'{body}</svg>')

def write(folder, name, w, h, content, comment):
    os.makedirs(f'{ROOT}/{folder}', exist_ok=True)
    with open(f'{ROOT}/{folder}/{name}.svg', 'w') as f:
        f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
                f'viewBox="0 0 {w} {h}">\n  <!-- {comment} -->\n')
        for line in content:
            f.write('  ' + line + '\n')
        f.write('</svg>\n')

def rrect(x, y, w, h, r, fill, extra=''):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{fill}" {extra}/>'

# --- card_btn: 48 grid, icon 24 in the middle; pressed with a round tint behind.
def circle(c, r, fill):
    return f'<circle cx="{c}" cy="{c}" r="{r}" fill="{fill}"/>'
def buttons(btn, grid):
  c, r, o = grid / 2, grid / 2 - 4 * grid / 48, (grid - 24) / 2
  for name, icon, colour in [('card_back', 'back', None), ('card_delete', 'delete', None),
                           ('card_edit', 'edit', None), ('card_fav', 'favorite', None),
                           ('card_fav_on', 'favorite_on', None)]:
    write(btn, name, grid, grid, [place_icon(icon, o, o, colour=colour)],
          f'top bar button: the {icon} icon')
    tint = DANGER_TINT if icon == 'delete' else DIVIDER
    write(btn, name + '_p', grid, grid, [circle(c, r, tint), place_icon(icon, o, o, colour=colour)],
          f'top bar button pressed: the {icon} icon on a round tint')
  write(btn, 'card_done', grid, grid, [circle(c, r, ACCENT), place_icon('confirm', o, o, colour='#FFFFFF')],
        'edit mode on: a white check on the accent')
  write(btn, 'card_done_p', grid, grid, [circle(c, r, ACCENT_DARK), place_icon('confirm', o, o, colour='#FFFFFF')],
        'edit mode on, pressed')
buttons('card_btn', 48)
buttons('card_btn_k', 36)

# --- card_row: 36 grid, the icon column pictures of the field list.
def rows(row, grid):
  c, o = grid / 2, (grid - 24) / 2
  for name in ['phone', 'mobile', 'postal', 'e_mail', 'url', 'other']:
    write(row, 'card_' + name, grid, grid, [place_icon(name, o, o, colour=SECOND)],
          f'field kind {name}, in the secondary text colour')
  write(row, 'card_remove', grid, grid, [place_icon('delete', o, o)], 'edit mode: remove this detail')
  write(row, 'card_remove_p', grid, grid, [circle(c, c, DANGER_TINT), place_icon('delete', o, o)],
        'edit mode: remove this detail, pressed')
  write(row, 'card_confirm', grid, grid, [place_icon('confirm', o, o)], 'confirm')
  write(row, 'card_confirm_p', grid, grid, [circle(c, c, DANGER_TINT), place_icon('confirm', o, o)],
        'confirm, pressed')
rows('card_row', 36)
rows('card_row_k', 30)

# --- card_sms: 60 x 36, the message button at the right end of telephone rows.
def sms(folder, w, h, stroke):
  x, y = int(w - 24 - (h - 24) / 2 - 6 * w / 60), (h - 24) / 2
  line = f'<path d="M1.5 {h // 4}v{h - 2 * (h // 4)}" stroke="{DIVIDER}" stroke-width="{stroke}"/>'
  write(folder, 'card_sms', w, h, [line, place_icon('sms', x, y)],
        'send a message: a hairline, then the bubble')
  write(folder, 'card_sms_p', w, h, [line, f'<circle cx="{x + 12:g}" cy="{h / 2:g}" r="{h / 2:g}" fill="{ACCENT_TINT}"/>',
                                     place_icon('sms', x, y)], 'send a message, pressed')
sms('card_sms', 60, 36, 1)
sms('card_sms_k', 48, 30, 1.5)

# --- card_photo: the picture of a contact without a photo.
keep, body = icon_body('no_photo')
write('card_photo', 'card_no_photo', 96, 96, [body], 'no photo: head and shoulders on the surface')

# --- card_bg: backgrounds drawn at their own size.
bg = 'card_bg'
# Rows: columns 0..63 without divider (the icon column), 64..67 with it; the normal row in
# lines 0..2, the pressed row in lines 3..5.
write(bg, 'card_rows', 68, 6, [
    '<rect width="68" height="3" fill="#FFFFFF"/>',
    f'<rect x="64" y="2" width="4" height="1" fill="{DIVIDER}"/>',
    f'<rect y="3" width="68" height="3" fill="{SURFACE}"/>',
    f'<rect x="64" y="5" width="4" height="1" fill="{DIVIDER}"/>'], 'field rows, normal and pressed')
write(bg, 'card_line', 4, 1, [f'<rect width="4" height="1" fill="{DIVIDER}"/>'], 'hairline divider')
# The link button at the foot: a hairline on top, white or pressed grey.
write(bg, 'card_link', 4, 6, [
    '<rect width="4" height="6" fill="#FFFFFF"/>', f'<rect width="4" height="1" fill="{DIVIDER}"/>',
    f'<rect y="3" width="4" height="3" fill="{SURFACE}"/>',
    f'<rect y="3" width="4" height="1" fill="{DIVIDER}"/>'], 'foot link, normal and pressed')
for suffix, r, stroke in [('', 8, 2), ('_q', 4, 1), ('_k', 3, 1)]:
    s = 2 * r + 4
    write(bg, 'card_field' + suffix, s, s, [rrect(0, 0, s, s, r, SURFACE)], 'name field')
    half = stroke / 2
    write(bg, 'card_field_p' + suffix, s, s, [
        rrect(half, half, s - stroke, s - stroke, r - half, SURFACE,
              f'stroke="{ACCENT}" stroke-width="{stroke}"')], 'name field, pressed')
# The confirm pill: danger red, with a margin on the right so it keeps off the screen edge.
for suffix, w, h, inset, margin in [('', 152, 48, 4, 8), ('_q', 80, 28, 2, 4), ('_k', 64, 22, 1, 3)]:
    ph = h - 2 * inset
    for p, fill in [('', DANGER), ('_p', '#B3261E')]:
        write(bg, 'card_pill' + suffix + p, w, h, [rrect(0, inset, w - margin, ph, ph / 2, fill)],
              'delete confirmation pill' + (', pressed' if p else ''))

# --- card_cursor (weight 128): the keypad cursor, an accent tint with a solid bar at the left.
write('card_cursor', 'card_cursor', 12, 6, [
    f'<rect width="12" height="6" fill="{ACCENT}" fill-opacity="0.5"/>',
    f'<rect width="3" height="6" fill="{ACCENT}"/>'], 'keypad cursor: tinted row, accent bar')
# --- card_hint (weight 128): key hints, small rounded labels.
write('card_hint', 'card_hint', 10, 10, [rrect(0, 0, 10, 10, 3, SECOND)], 'key hint label')

# ---------------------------------------------------------------- keyboard
TRAY, KEY, SHADOW, FN = '#D2D5DB', '#FFFFFF', '#A3A8B0', '#AEB3BC'
def key_grid(fw, fh, kw):
    scale = 1
    while True:
        half = scale * kw // 2
        step = (fw - 2 * half) / 9.0
        r = int(half * math.sqrt(2.0))
        if r * r - step * step >= 0:
            break
        scale += 1
    stagger = int(math.sqrt(r * r - step * step))
    gap = max((fh - 3 * (2 * half + stagger)) // 3, 0)
    return scale, half, step, stagger, gap, fh // 3

def key_shape(x, y, w, h, r, fill):
    return [rrect(x, y + 1, w, h, r, SHADOW), rrect(x, y, w, h, r, fill)]

# (suffix, tray top, tray art height, screen width, free space, visible key w h, radius)
variants = [('', 444, 360, 480, (21, 512, 438, 186), 36, 52, 6),
            ('_q', 144, 180, 240, (10, 182, 219, 96), 18, 26, 3),
            ('_k', 94, 130, 176, (4, 122, 168, 72), 14, 20, 2)]
for suffix, top, art_h, width, (fx, fy, fw, fh), vw, vh, r in variants:
    scale, half, step, stagger, gap, row_h = key_grid(fw, fh, 6)
    content = [f'<rect width="{width}" height="{art_h}" fill="{TRAY}"/>']
    for i in range(30):
        row, col = divmod(i, 10)
        x = fx + int(col * step)
        y = fy + row * row_h + (stagger if col % 2 else 0) + gap
        kx = x + (2 * half - vw) // 2
        ky = y + (2 * half - vh) // 2 - top
        content += key_shape(kx, ky, vw, vh, r, FN if i == 29 else KEY)
    write('kbd_tray', 'kbd_tray' + suffix, width, art_h, content,
          f'keyboard tray with its 30 keys (key box {2*half}, step {step:.1f}, rows {row_h})')
    print(suffix, scale, half, step, stagger, gap, row_h)

kb = 'kbd_bg'
for suffix, r, h in [('', 6, 16), ('_q', 3, 10), ('_k', 2, 8)]:
    w = 2 * r + 4
    for name, fill in [('kbd_key', KEY), ('kbd_key_p', '#E4E7EB'), ('kbd_fn', FN), ('kbd_fn_p', '#9097A1'),
                       ('kbd_ok', ACCENT), ('kbd_ok_p', ACCENT_DARK)]:
        write(kb, name + suffix, w, h, key_shape(0, 0, w, h - 1, r, fill), 'keyboard key')
    write(kb, 'kbd_lock' + suffix, w, h, key_shape(0, 0, w, h - 1, r, KEY) + [
        rrect(1, 1, w - 2, h - 3, r - 0.5, 'none', f'stroke="{ACCENT}" stroke-width="2"')],
        'symbols locked')
    write(kb, 'kbd_field' + suffix, w, h, [rrect(0, 0, w, h, r, '#FFFFFF')], 'typed text field')
    write(kb, 'kbd_bubble' + suffix, w + 4, h + 4, [
        rrect(0, 1, w + 4, h + 3, r + 2, ACCENT_DARK), rrect(0, 0, w + 4, h + 3, r + 2, ACCENT)],
        'preview bubble')
close = '<path d="M17 17l14 14M31 17 17 31" fill="none" stroke="#5F6368" stroke-width="2.5" stroke-linecap="round"/>'
write('kbd_btn', 'kbd_close', 48, 48, [close], 'cancel the keyboard')
write('kbd_btn', 'kbd_close_p', 48, 48, [circle(24, 20, '#BCC1C8'), close], 'cancel, pressed')
