# The art of the contact card and the on-screen keyboard of the default skin, converted into
# its bin folder. Pictures that come in several sizes are one SVG folder rasterized once per
# size: no suffix for 480 x 800, "_q" for 240 x 320, "_k" for the 176 x 220 keypad screen.
set(card_bin ${PELICARDIA_PROGRAM_DIR}/skins/default/bin)
set(card_art ${CMAKE_CURRENT_LIST_DIR}/art)

# Buttons and list rows are drawn with blend weight 64 (the photo is opaque). Each entry:
# folder, width, height, suffix. The keypad's icons come from folders of their own ("_k"),
# drawn on a smaller grid so that their strokes stay more than a pixel wide.
foreach(entry
        "card_btn;48;48;" "card_btn;32;32;_q" "card_btn_k;24;24;_k"
        "kbd_btn;48;48;" "kbd_btn;32;32;_q" "kbd_btn;24;24;_k"
        "card_row;36;36;" "card_row;24;24;_q" "card_row_k;20;20;_k"
        "card_sms;60;36;" "card_sms;40;24;_q" "card_sms_k;32;20;_k"
        "card_photo;128;128;" "card_photo;64;64;_q" "card_photo;48;48;_k")
    list(GET entry 0 folder)
    list(GET entry 1 width)
    list(GET entry 2 height)
    list(GET entry 3 suffix)
    pelicardia_convert_bitmaps(TARGET pelicardia SOURCE_DIR ${card_art}/${folder}
        OUTPUT_DIR ${card_bin} SVG_SIZE ${width} ${height} SUFFIX "${suffix}")
endforeach()
# Backgrounds, one file per size, at their own size.
foreach(folder card_bg kbd_bg kbd_tray)
    pelicardia_convert_bitmaps(TARGET pelicardia SOURCE_DIR ${card_art}/${folder}
        OUTPUT_DIR ${card_bin})
endforeach()
# The keypad cursor and the key hints are drawn with weight 128.
foreach(folder card_cursor card_hint)
    pelicardia_convert_bitmaps(TARGET pelicardia SOURCE_DIR ${card_art}/${folder}
        OUTPUT_DIR ${card_bin} WEIGHT 128)
endforeach()
