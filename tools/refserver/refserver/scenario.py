"""Scenarios: a JSON object telling the services how to answer."""

import json


class ScenarioError(ValueError):
    """A scenario file that cannot be used."""


class Scenario(dict):
    """The scenario's top-level JSON object, with a lookup for nested values."""

    def get_path(self, *keys, default=None):
        """The value at `keys` (object keys, or integer list indexes), or
        `default` when any step is missing,
        e.g. get_path("speedtest", "commands", "getUserInfo")."""
        node = self
        for key in keys:
            if isinstance(node, dict) and key in node:
                node = node[key]
            elif (isinstance(node, list) and isinstance(key, int)
                  and -len(node) <= key < len(node)):
                node = node[key]
            else:
                return default
        return node


def load_scenario(path):
    """Loads the scenario in the UTF-8 JSON file `path`. None or a missing
    file gives an empty scenario; anything unreadable raises ScenarioError."""
    if path is None:
        return Scenario()
    try:
        with open(path, encoding="utf-8-sig") as f:
            text = f.read()
    except FileNotFoundError:
        return Scenario()
    except (OSError, UnicodeDecodeError) as exc:
        raise ScenarioError(f"scenario file {path}: cannot read: {exc}") from None
    try:
        data = json.loads(text)
    except json.JSONDecodeError as exc:
        raise ScenarioError(f"scenario file {path}: invalid JSON: {exc}") from None
    if not isinstance(data, dict):
        raise ScenarioError(f"scenario file {path}: the top level must be a JSON object")
    return Scenario(data)
