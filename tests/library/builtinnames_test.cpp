/*
 * Checks translateBuiltinName, which takes a context and an English name and gives back Russian
 * text, from two sides. The first test walks a table of known pairs and compares each result with
 * its expected text. The second feeds pairs that differ from the known ones in some way and
 * expects the name back as it went in, then repeats two known pairs as a control. The tests share
 * no state and need no order: each builds its own local table and calls the function directly,
 * with no translator or locale set up here.
 */
#include "library/builtinnames.h"

#include <gtest/gtest.h>

// The expected texts are written out by hand, so rewording a translation means changing its row
// here as well. The texts are not unique: Slides and Wipes both give "Сдвиг", and Vivid red and
// Bright red both give "Ярко-красный", so a result can't be mapped back to its name.
TEST(BuiltinNames, EveryRowTranslates)
{
    // An unnamed struct is enough because the table is used only in this function. The array has
    // no written size, so the compiler takes it from the number of rows.
    const struct
    {
        // Part of the key, not just a label: Blur, Pixelate and Random each appear under two
        // contexts and need a row for each.
        const char *context;
        // The key as spelled in English, including its case, spaces and punctuation, as in
        // "PopArt", "Fish-Eye" or "Black & White".
        const char *name;
        // Expected result as UTF-8 bytes. It has to be decoded as UTF-8 before comparing, since
        // Cyrillic letters and the degree sign in "180°" take more than one byte each.
        const char *text;
    } rows[] = {
        {"Repositories_Filters", "No effect", "Без эффекта"},
        {"Repositories_Filters", "Sepia", "Сепия"},
        {"Repositories_Filters", "Old Movie", "Старое кино"},
        {"Repositories_Filters", "Vintage", "Винтаж"},
        {"Repositories_Filters", "PopArt", "Поп-арт"},
        {"Repositories_Filters", "VHS Random", "Эффект VHS"},
        {"Repositories_Filters", "Telescopic Blur", "Телескопическое размытие"},
        {"Repositories_Filters", "Water Color", "Акварель"},
        {"Repositories_Filters", "Color Bokeh", "Цветное боке"},
        {"Repositories_Filters", "Red Isolation", "Только красный"},
        {"Repositories_Filters", "Green Isolation", "Только зелёный"},
        {"Repositories_Filters", "Blue Isolation", "Только синий"},
        {"Repositories_Filters", "TiltShift", "Тилт-шифт"},
        {"Repositories_Filters", "Split screen", "Разделение экрана"},
        {"Repositories_Filters", "Hue Shift", "Смещение тона"},
        {"Repositories_Filters", "Fashion", "Модный"},
        {"Repositories_Filters", "Black & White", "Чёрно-белый"},
        {"Repositories_Filters", "Blur", "Размытие"},
        {"Repositories_Filters", "Directional Blur", "Размытие по направлению"},
        {"Repositories_Filters", "Pixelate", "Пикселизация"},
        {"Repositories_Filters", "Snowflakes", "Снежинки"},
        {"Repositories_Filters", "Pan left", "Сдвиг влево"},
        {"Repositories_Filters", "Pan right", "Сдвиг вправо"},
        {"Repositories_Filters", "Tilt up", "Сдвиг наверх"},
        {"Repositories_Filters", "Tilt down", "Сдвиг вниз"},
        {"Repositories_Filters", "Zoom in center", "Увеличение центра"},
        {"Repositories_Filters", "Zoom in left", "Увеличение слева"},
        {"Repositories_Filters", "Zoom in right", "Увеличение справа"},
        {"Repositories_Filters", "Zoom out center", "Уменьшение центра"},
        {"Repositories_Filters", "Zoom out left", "Уменьшение слева"},
        {"Repositories_Filters", "Zoom out right", "Уменьшение справа"},
        {"Repositories_Filters", "Fish-Eye", "Рыбий глаз"},
        {"Repositories_Filters", "Anti Fish-Eye", "Обратный рыбий глаз"},
        {"Repositories_Filters", "Random", "Случайный переход"},
        {"Repositories_TextPresets", "No preset", "Без стиля"},
        {"Repositories_TextPresets", "Barcode", "Штрих-код"},
        {"Repositories_TextPresets", "Adventure", "Приключение"},
        {"Repositories_TextPresets", "Strobe", "Стробоскоп"},
        {"Repositories_TextPresets", "Earthquake", "Землетрясение"},
        {"Repositories_TextPresets", "Blur", "Размытие"},
        {"Repositories_TextPresets", "Summer", "Лето"},
        {"Repositories_TextPresets", "Vacation", "Отпуск"},
        {"Repositories_TextPresets", "Classic", "Классический"},
        {"Repositories_TextPresets", "Cowboy", "Ковбой"},
        {"Repositories_TextPresets", "Berry", "Ягода"},
        {"Repositories_TextPresets", "Book", "Книга"},
        {"Repositories_TextPresets", "Wild", "Дикий"},
        {"Repositories_TextPresets", "Magic", "Магия"},
        {"Repositories_TextPresets", "NightKing", "Король ночи"},
        {"Repositories_TextPresets", "Verda", "Верда"},
        {"Repositories_TextPresets", "Bloom", "Цветение"},
        {"Repositories_TextPresets", "Glass", "Стекло"},
        {"Repositories_TextPresets", "Massacre", "Массовка"},
        {"Repositories_TextPresets", "Blockbuster", "Блокбастер"},
        {"Repositories_TextPresets", "Mist", "Туман"},
        {"Repositories_TextPresets", "Stone", "Камень"},
        {"Repositories_TextPresets", "Archive", "Архив"},
        {"Repositories_TextPresets", "WildWest", "Дикий Запад"},
        {"Repositories_TextPresets", "Vertigo", "Вертиго"},
        {"Repositories_Transitions", "Slides", "Сдвиг"},
        {"Repositories_Transitions", "None", "Нет"},
        {"Repositories_Transitions", "Random", "Случайный переход"},
        {"Repositories_Transitions", "Dissolve", "Плавное растворение"},
        {"Repositories_Transitions", "Wipes", "Сдвиг"},
        {"Repositories_Transitions", "Pixelate", "Пикселизация"},
        {"Repositories_Transitions", "Slide from right", "Сдвиг справа"},
        {"Repositories_Transitions", "Slide from top", "Сдвиг сверху"},
        {"Repositories_Transitions", "Slide from left", "Сдвиг слева"},
        {"Repositories_Transitions", "Slide from bottom", "Сдвиг снизу"},
        {"Repositories_Transitions", "Slide from top-left", "Сдвиг из угла"},
        {"Repositories_Transitions", "Fade to Black", "Затемнение в чёрный"},
        {"Repositories_Transitions", "Fade to White", "Затемнение в белый"},
        {"Repositories_Transitions", "Zoom In", "Увеличение"},
        {"Repositories_Transitions", "Zoom Out", "Уменьшение"},
        {"Repositories_Transitions", "Checkerboard", "Шахматный узор"},
        {"Repositories_Transitions", "Cross Zoom", "Перекрёстное масштабирование"},
        {"Repositories_Transitions", "Elastic Fall", "Упругий спад"},
        {"Repositories_Transitions", "Layout", "Раскрытие"},
        {"Repositories_Transitions", "Edge Bounce", "Отскок от края"},
        {"Repositories_Transitions", "Edge Simple", "Перелистывание страницы"},
        {"Repositories_Transitions", "Elastic Zoom", "Упругое масштабирование"},
        {"Repositories_Transitions", "Power Wave", "Силовая волна"},
        {"Repositories_Transitions", "Spin 180", "Вращение на 180°"},
        {"Repositories_Transitions", "Warp Simple", "Простая деформация"},
        {"Repositories_Colors", "White", "Белый"},
        {"Repositories_Colors", "Black", "Чёрный"},
        {"Repositories_Colors", "Red", "Красный"},
        {"Repositories_Colors", "Vivid red", "Ярко-красный"},
        {"Repositories_Colors", "Orange", "Оранжевый"},
        {"Repositories_Colors", "Yellow", "Жёлтый"},
        {"Repositories_Colors", "Strong green", "Зелёный"},
        {"Repositories_Colors", "Lime green", "Салатовый"},
        {"Repositories_Colors", "Dark cyan", "Тёмно-бирюзовый"},
        {"Repositories_Colors", "Strong blue", "Синий"},
        {"Repositories_Colors", "Soft blue", "Голубой"},
        {"Repositories_Colors", "Violet", "Фиолетовый"},
        {"Repositories_Colors", "Pink", "Розовый"},
        {"Repositories_Colors", "Bright red", "Ярко-красный"},
        {"Repositories_Colors", "Brown", "Коричневый"},
        {"Repositories_Colors", "Gradient 1", "Градиент 1"},
        {"Repositories_Colors", "Gradient 2", "Градиент 2"},
        {"Repositories_Colors", "Gradient 3", "Градиент 3"},
        {"Repositories_Colors", "Gradient 4", "Градиент 4"},
        {"Repositories_Colors", "Gradient 5", "Градиент 5"},
        {"Repositories_Colors", "Warm Flame", "Тёплое пламя"},
        {"Repositories_Colors", "Night Fade", "Ночной закат"},
        {"Repositories_Colors", "Sunny Morning", "Солнечное утро"},
        {"Repositories_Colors", "Winter Neva", "Зимняя Нева"},
        {"Repositories_Colors", "Dusty Grass", "Пыльная трава"},
        {"Repositories_Colors", "Tempting Azure", "Лазурный соблазн"},
        {"Repositories_Colors", "Strong Bliss", "Сильное блаженство"},
        {"Repositories_Colors", "Dirty Beauty", "Грязная красота"},
        {"Repositories_Colors", "Aqua Splash", "Всплеск аква"},
        {"Repositories_Colors", "Eternal Constance", "Вечное постоянство"},
        {"Repositories_Colors", "Vicious Stance", "Коварная поза"},
        {"Repositories_Colors", "Teen Party", "Вечеринка"},
    };
    // Total bytes divided by the bytes of one row gives the row count: with 8-byte pointers a row
    // is 24 bytes, and 2784 / 24 = 116 (34 filters, 25 text presets, 25 transitions, 32 colors).
    // Adding or dropping a row needs the same change in this number. ASSERT leaves the test at
    // once on a mismatch, so the loop below does not run.
    ASSERT_EQ(sizeof(rows) / sizeof(rows[0]), 116u);
    for (const auto &row : rows) {
        // EXPECT lets the loop go on after a mismatch, so one run reports every wrong row. The
        // streamed context and name tell which row failed, as the line number is the same for all
        // of them. QLatin1String is enough for the context because those strings are plain ASCII.
        EXPECT_EQ(translateBuiltinName(QLatin1String(row.context), QString::fromUtf8(row.name)),
                  QString::fromUtf8(row.text))
            << row.context << " / " << row.name;
    }
}

// Fixes the fallback: a pair without a translation gives the name itself, not an empty string or
// an error, so a caller can show the result as it is.
TEST(BuiltinNames, AnythingElseComesBackUnchanged)
{
    // Most rows are near misses. "Sepia" is known under filters but asked for under transitions,
    // "sepia" and "repositories_filters" differ only in case, and "Slides " has a trailing space.
    // They hold the lookup to an exact match of both parts, without trimming or case folding.
    const struct
    {
        const char *context;
        // No expected text is stored beside it, because the name is its own expected result. One
        // name is already Russian, so a text that is not a key must also pass through untouched.
        const char *name;
    } cases[] = {
        {"Repositories_Filters", "Blender"},
        {"Repositories_Filters", "Inner Shadow Box"},
        {"Repositories_Transitions", "Sepia"},
        {"Repositories_Colors", "Slides"},
        {"Repositories_Filters", "sepia"},
        {"repositories_filters", "Sepia"},
        {"", "Sepia"},
        {"Repositories_Filters", ""},
        {"", ""},
        {"Folders", "All"},
        {"Repositories_Colors", "Без звука"},
        {"Repositories_Transitions", "Slides "},
    };
    for (const auto &c : cases) {
        // Decoded once and used both as argument and as expected value. UTF-8 matters here because
        // of the Cyrillic name among the cases.
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(translateBuiltinName(QString::fromUtf8(c.context), name), name) << c.context << " / " << c.name;
    }
    // Control for the loop above, which a function that always returned its input would pass. The
    // same name failed to match there under colors, and with a space added under transitions; only
    // the exact pair translates.
    EXPECT_EQ(translateBuiltinName(QStringLiteral("Repositories_Transitions"), QStringLiteral("Slides")),
              QStringLiteral("Сдвиг"));
    EXPECT_EQ(translateBuiltinName(QStringLiteral("Repositories_TextPresets"), QStringLiteral("Blur")),
              QStringLiteral("Размытие"));
}
