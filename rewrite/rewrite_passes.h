// The two passes that rewrite the text in place, the line comment pass first: the
// literal pass knows block comments only.
#pragma once

void convertLineComments();
// Reports what convertLineComments would refuse, and changes nothing.
void reportLineCommentRefusals();
void wrapQuotedStrings();
