"""Changes elements of a skin document's ROOT/APPCONFIG (the plug-in's
switches and addresses), for packing a skin that points at a test server.

The skin reader decodes no entities, so values are written verbatim; a
value cannot hold a double quote."""
import re


def set_appconfig(text, values):
    """`text` (a skin document) with elements of ROOT/APPCONFIG replaced or
    added: `values` maps an element name to its attributes (a str is its
    VALUE). Every other byte stays as it is."""
    head, sep, tail = text.partition("</APPCONFIG>")
    if not sep:
        raise ValueError("the skin document has no APPCONFIG")
    for element, attrs in values.items():
        if isinstance(attrs, str):
            attrs = {"VALUE": attrs}
        if any('"' in v for v in attrs.values()):
            raise ValueError(f"a skin value cannot hold a quote: {element}")
        line = f"<{element}" + "".join(f' {k}="{v}"' for k, v in attrs.items()) + "/>"
        head, count = re.subn(rf"<{re.escape(element)}\b[^>]*/>", lambda _: line, head, count=1)
        if not count:
            head += "  " + line + "\n  "
    return head + sep + tail


def parse_option(option, values):
    """Adds one "NAME=VALUE" or "NAME@ATTRIBUTE=VALUE" to `values`."""
    key, sep, value = option.partition("=")
    if not sep or not key:
        raise ValueError(f"expected NAME=VALUE or NAME@ATTRIBUTE=VALUE: {option}")
    element, _, attribute = key.partition("@")
    attrs = values.setdefault(element, {})
    if isinstance(attrs, str):
        attrs = values[element] = {"VALUE": attrs}
    attrs[attribute or "VALUE"] = value
    return values
