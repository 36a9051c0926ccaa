/*
 * Finds the Russian text shown for a built-in library name. Constant tables pair English names
 * with translations; the first lookup merges them into one hash keyed by context and name, and
 * later lookups only read it. The context limits where a name is known: "Blur" has a row among the
 * filters and the text presets, but none among the transitions or colours. A pair without a row
 * comes back as the name that was asked for.
 */
#include "library/builtinnames.h"

#include <QHash>
#include <QPair>

namespace {

// Holds plain pointers to string literals, so the tables need no construction at start-up; QString
// objects are made only when the hash is built.
struct Row
{
    // Half of the lookup key, compared exactly. Respelling it raises no error: the item just shows
    // its English name again.
    const char *name;
    const char *text; // UTF-8
};

// Row order has no effect, because the rows end up in a hash. A name repeated within one table
// would keep only the text of its last row, since QHash::insert replaces the value.
const Row filterRows[] = {
    {"No effect", "Без эффекта"},
    {"Sepia", "Сепия"},
    {"Old Movie", "Старое кино"},
    {"Vintage", "Винтаж"},
    {"PopArt", "Поп-арт"},
    {"VHS Random", "Эффект VHS"},
    {"Telescopic Blur", "Телескопическое размытие"},
    {"Water Color", "Акварель"},
    {"Color Bokeh", "Цветное боке"},
    {"Red Isolation", "Только красный"},
    {"Green Isolation", "Только зелёный"},
    {"Blue Isolation", "Только синий"},
    {"TiltShift", "Тилт-шифт"},
    {"Split screen", "Разделение экрана"},
    {"Hue Shift", "Смещение тона"},
    {"Fashion", "Модный"},
    {"Black & White", "Чёрно-белый"},
    {"Blur", "Размытие"},
    {"Directional Blur", "Размытие по направлению"},
    {"Pixelate", "Пикселизация"},
    {"Snowflakes", "Снежинки"},
    {"Pan left", "Сдвиг влево"},
    {"Pan right", "Сдвиг вправо"},
    {"Tilt up", "Сдвиг наверх"},
    {"Tilt down", "Сдвиг вниз"},
    {"Zoom in center", "Увеличение центра"},
    {"Zoom in left", "Увеличение слева"},
    {"Zoom in right", "Увеличение справа"},
    {"Zoom out center", "Уменьшение центра"},
    {"Zoom out left", "Уменьшение слева"},
    {"Zoom out right", "Уменьшение справа"},
    {"Fish-Eye", "Рыбий глаз"},
    {"Anti Fish-Eye", "Обратный рыбий глаз"},
    {"Random", "Случайный переход"},
};

const Row textPresetRows[] = {
    {"No preset", "Без стиля"},
    {"Barcode", "Штрих-код"},
    {"Adventure", "Приключение"},
    {"Strobe", "Стробоскоп"},
    {"Earthquake", "Землетрясение"},
    {"Blur", "Размытие"},
    {"Summer", "Лето"},
    {"Vacation", "Отпуск"},
    {"Classic", "Классический"},
    {"Cowboy", "Ковбой"},
    {"Berry", "Ягода"},
    {"Book", "Книга"},
    {"Wild", "Дикий"},
    {"Magic", "Магия"},
    {"NightKing", "Король ночи"},
    {"Verda", "Верда"},
    {"Bloom", "Цветение"},
    {"Glass", "Стекло"},
    {"Massacre", "Массовка"},
    {"Blockbuster", "Блокбастер"},
    {"Mist", "Туман"},
    {"Stone", "Камень"},
    {"Archive", "Архив"},
    {"WildWest", "Дикий Запад"},
    {"Vertigo", "Вертиго"},
};

// Translations need not be unique: "Slides" and "Wipes" share one text, so a name cannot be
// recovered from what is displayed.
const Row transitionRows[] = {
    {"Slides", "Сдвиг"},
    {"None", "Нет"},
    {"Random", "Случайный переход"},
    {"Dissolve", "Плавное растворение"},
    {"Wipes", "Сдвиг"},
    {"Pixelate", "Пикселизация"},
    {"Slide from right", "Сдвиг справа"},
    {"Slide from top", "Сдвиг сверху"},
    {"Slide from left", "Сдвиг слева"},
    {"Slide from bottom", "Сдвиг снизу"},
    {"Slide from top-left", "Сдвиг из угла"},
    {"Fade to Black", "Затемнение в чёрный"},
    {"Fade to White", "Затемнение в белый"},
    {"Zoom In", "Увеличение"},
    {"Zoom Out", "Уменьшение"},
    {"Checkerboard", "Шахматный узор"},
    {"Cross Zoom", "Перекрёстное масштабирование"},
    {"Elastic Fall", "Упругий спад"},
    {"Layout", "Раскрытие"},
    {"Edge Bounce", "Отскок от края"},
    {"Edge Simple", "Перелистывание страницы"},
    {"Elastic Zoom", "Упругое масштабирование"},
    {"Power Wave", "Силовая волна"},
    {"Spin 180", "Вращение на 180°"},
    {"Warp Simple", "Простая деформация"},
};

// These names have to match those of the colour samples in MediaFileRepository, letter for letter.
const Row colorRows[] = {
    {"White", "Белый"},
    {"Black", "Чёрный"},
    {"Red", "Красный"},
    {"Vivid red", "Ярко-красный"},
    {"Orange", "Оранжевый"},
    {"Yellow", "Жёлтый"},
    {"Strong green", "Зелёный"},
    {"Lime green", "Салатовый"},
    {"Dark cyan", "Тёмно-бирюзовый"},
    {"Strong blue", "Синий"},
    {"Soft blue", "Голубой"},
    {"Violet", "Фиолетовый"},
    {"Pink", "Розовый"},
    {"Bright red", "Ярко-красный"},
    {"Brown", "Коричневый"},
    {"Gradient 1", "Градиент 1"},
    {"Gradient 2", "Градиент 2"},
    {"Gradient 3", "Градиент 3"},
    {"Gradient 4", "Градиент 4"},
    {"Gradient 5", "Градиент 5"},
    {"Warm Flame", "Тёплое пламя"},
    {"Night Fade", "Ночной закат"},
    {"Sunny Morning", "Солнечное утро"},
    {"Winter Neva", "Зимняя Нева"},
    {"Dusty Grass", "Пыльная трава"},
    {"Tempting Azure", "Лазурный соблазн"},
    {"Strong Bliss", "Сильное блаженство"},
    {"Dirty Beauty", "Грязная красота"},
    {"Aqua Splash", "Всплеск аква"},
    {"Eternal Constance", "Вечное постоянство"},
    {"Vicious Stance", "Коварная поза"},
    {"Teen Party", "Вечеринка"},
};

using NameKey = QPair<QString, QString>;

// N is deduced from the array itself, so a table can grow without a row count to keep in step.
template<size_t N> void addRows(QHash<NameKey, QString> &table, const char *context, const Row (&rows)[N])
{
    // The context is plain ASCII, so Latin-1 is enough; the texts hold Cyrillic and need fromUtf8
    // below.
    const QString contextText = QLatin1String(context);
    for (const Row &row : rows)
        table.insert(NameKey(contextText, QString::fromUtf8(row.name)), QString::fromUtf8(row.text));
}

const QHash<NameKey, QString> &displayNames()
{
    // A local static is initialised once, on the first call, even when several threads arrive
    // together. Filling it inside a lambda lets the finished table be const.
    static const QHash<NameKey, QString> table = [] {
        QHash<NameKey, QString> result;
        // Each context string must equal the one the items of that kind carry, as
        // "Repositories_Colors" does in MediaFileRepository::loadItems.
        addRows(result, "Repositories_Filters", filterRows);
        addRows(result, "Repositories_TextPresets", textPresetRows);
        addRows(result, "Repositories_Transitions", transitionRows);
        addRows(result, "Repositories_Colors", colorRows);
        return result;
    }();
    return table;
}

} // namespace

QString translateBuiltinName(const QString &context, const QString &name)
{
    // The second argument is the fallback. ("Repositories_Colors", "Pink") gives "Розовый", while
    // ("Repositories_Colors", "pink") misses and gives "pink".
    return displayNames().value(NameKey(context, name), name);
}
