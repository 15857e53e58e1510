"""Reference HTTP servers that the Norvix client is tested against."""

from .recorder import Recorder
from .scenario import Scenario, ScenarioError, load_scenario
from .server import (AUTO, EchoService, HealthService, RefServer, Request, Response,
                     Service, parse_form)

__all__ = ["AUTO", "EchoService", "HealthService", "Recorder", "RefServer", "Request",
           "Response", "Scenario", "ScenarioError", "Service", "load_scenario", "parse_form"]
