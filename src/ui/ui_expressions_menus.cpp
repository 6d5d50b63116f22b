// Expression functions over the open menus.
#include "ui/ui_expressions.h"
#include "ui/ui_expressions_functions.h"
#include "ui/ui_menus.h"

EXPRESSION_HANDLER(Expr_MenuIsOpen)
{
    Operand name;
    Expression_PopOperand(stack, &name, nullptr);
    if (name.dataType != VAL_STRING) {
        Expression_Error(" Must use a string as the name of a menu, not a %s\n", Expression_TypeName(name.dataType));
        Expression_PushInt(stack, 0);
        return;
    }
    const int open = UI_IsMenuOpenAndVisible(localClientNum, name.internals.stringVal) ? 1 : 0;
    Expression_Trace("ismenuopen( %s ) = %i\n", name.internals.stringVal, open);
    Expression_PushInt(stack, open);
}
