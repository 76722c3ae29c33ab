"""The package's version: the scorevue release it belongs to."""

__version__ = "1.64"
