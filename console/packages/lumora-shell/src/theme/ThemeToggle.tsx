import { MonitorSmartphone, Moon, Sun, type LucideIcon } from 'lucide-react';
import { useTranslation } from 'react-i18next';
import { FALLBACK_ACCENT } from './palette';
import { useTheme } from './ThemeProvider';
import type { ThemePreference } from './themeState';

const OPTIONS: Array<{ value: ThemePreference; icon: LucideIcon; key: string; fallback: string }> = [
  { value: 'light', icon: Sun, key: 'theme.light', fallback: '浅色' },
  { value: 'dark', icon: Moon, key: 'theme.dark', fallback: '深色' },
  { value: 'auto', icon: MonitorSmartphone, key: 'theme.auto', fallback: '跟随系统' },
];

/** Three-way light / dark / system switch for the top bar. */
export function ThemeToggle({ accent }: { accent?: string }) {
  const { t } = useTranslation('common');
  const { theme, resolved, setTheme } = useTheme();
  const colour = accent || FALLBACK_ACCENT;
  const select = (index: number) => setTheme(OPTIONS[(index + OPTIONS.length) % OPTIONS.length].value);
  return (
    <div
      role="radiogroup"
      aria-label={t('theme.label', { defaultValue: '主题' })}
      className="flex items-center gap-0.5 rounded-medium border border-divider p-0.5"
    >
      {OPTIONS.map((option, index) => {
        const selected = theme === option.value;
        const Icon = option.icon;
        const label = t(option.key, { defaultValue: option.fallback });
        return (
          <button
            key={option.value}
            type="button"
            role="radio"
            aria-checked={selected}
            aria-label={label}
            title={label}
            tabIndex={selected ? 0 : -1}
            onClick={() => setTheme(option.value)}
            onKeyDown={(event) => {
              if (event.key === 'ArrowRight' || event.key === 'ArrowDown') {
                event.preventDefault();
                select(index + 1);
              } else if (event.key === 'ArrowLeft' || event.key === 'ArrowUp') {
                event.preventDefault();
                select(index - 1);
              }
            }}
            className="flex items-center justify-center rounded-small text-default-500 hover:text-foreground"
            style={{
              width: 24,
              height: 22,
              background: selected ? `${colour}${resolved === 'dark' ? '33' : '1F'}` : undefined,
              color: selected ? (resolved === 'dark' ? '#ffffff' : colour) : undefined,
            }}
          >
            <Icon size={14} aria-hidden />
          </button>
        );
      })}
    </div>
  );
}
