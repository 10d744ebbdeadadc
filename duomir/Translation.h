#pragma once

class QTranslator;

namespace duomir {

// The toolkit's own Japanese texts (standard buttons, message boxes, context menus of the
// edits), from the translations installed with Qt: installed on the application, which
// owns it. Null when the translation is not installed; the texts stay in English.
QTranslator* InstallToolkitTranslation();

}  // namespace duomir
