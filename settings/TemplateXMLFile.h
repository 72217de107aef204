#pragma once
// One calculation template; the documents and their classes live in settings/templates/TemplateFiles.h.

#include "settings/templates/TemplateFiles.h"
