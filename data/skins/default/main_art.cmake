# The main screen's art, converted into the default skin's bitmap folder. Buttons, rows, the
# letter bar and the prompt are drawn at blend weight 64; the keypad cursor and the key hints at
# 128. The shared line icons give the recent list its call icons, at one size per layout.
set(main_bin ${PELICARDIA_PROGRAM_DIR}/skins/default/bin)
set(main_art ${CMAKE_CURRENT_LIST_DIR}/art)
pelicardia_convert_bitmaps(TARGET pelicardia SOURCE_DIR ${main_art}/main OUTPUT_DIR ${main_bin})
pelicardia_convert_bitmaps(TARGET pelicardia SOURCE_DIR ${main_art}/main_marks
    OUTPUT_DIR ${main_bin} WEIGHT 128)
pelicardia_convert_bitmaps(TARGET pelicardia SOURCE_DIR ${main_art}/icons OUTPUT_DIR ${main_bin}
    SVG_SIZE 24 24 SUFFIX _main24)
pelicardia_convert_bitmaps(TARGET pelicardia SOURCE_DIR ${main_art}/icons OUTPUT_DIR ${main_bin}
    SVG_SIZE 16 16 SUFFIX _main16)
# The avatars' circle and the silhouette of a caller without a contact, at the size of each
# layout's avatars ("_q" for 240 x 320).
foreach(entry "40;" "28;_q")
    list(GET entry 0 size)
    list(GET entry 1 suffix)
    pelicardia_convert_bitmaps(TARGET pelicardia SOURCE_DIR ${main_art}/main_avatar
        OUTPUT_DIR ${main_bin} SVG_SIZE ${size} ${size} SUFFIX "${suffix}")
    pelicardia_convert_bitmaps(TARGET pelicardia SOURCE_DIR ${main_art}/card_photo
        OUTPUT_DIR ${main_bin} SVG_SIZE ${size} ${size} SUFFIX "_avatar${suffix}")
endforeach()
