import { Suspense, useEffect, useState, type ReactNode } from 'react';
import { BrowserRouter } from 'react-router';
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { HeroUIProvider } from '@heroui/react';
import { Toaster, type ToasterProps } from 'react-hot-toast';
import { ConsoleRoutes } from './routes';
import { ProductAccessGate, UserKeyedRemount } from 'lumora-auth';
import { ThemeProvider } from 'lumora-shell';
import { ConsoleConfigContext, DEFAULT_CONSOLE_CONFIG, type ConsoleConfig } from './config';

import { PRODUCT_ID } from '../frame/shell/product';

export const QUERY_DEFAULTS = {
  staleTime: 30_000,
  retry: 1,
  refetchOnWindowFocus: false,
} as const;

export function createConsoleQueryClient(): QueryClient {
  return new QueryClient({ defaultOptions: { queries: { ...QUERY_DEFAULTS } } });
}

export const TOASTER_PROPS: ToasterProps = {
  position: 'top-right',
  toastOptions: {
    duration: 3000,
    style: {
      background: 'var(--color-content1)',
      color: 'var(--color-foreground)',
      border: '1px solid var(--color-default-200)',
    },
    success: { iconTheme: { primary: 'var(--color-success)', secondary: '#fff' } },
    error: { iconTheme: { primary: 'var(--color-danger)', secondary: '#fff' } },
  },
};

/**
 * Query cache, theme and component-library providers. The cache lives exactly as
 * long as this layer: it sits below the user-keyed remount, so another user never
 * sees the previous user's cached data.
 */
export function ProviderLayer({ children }: { children: ReactNode }) {
  const [queryClient] = useState(createConsoleQueryClient);
  useEffect(() => () => queryClient.clear(), [queryClient]);
  return (
    <QueryClientProvider client={queryClient}>
      <ThemeProvider>
        <HeroUIProvider>{children}</HeroUIProvider>
      </ThemeProvider>
    </QueryClientProvider>
  );
}

export function LoadingFallback() {
  return (
    <div role="status" className="flex min-h-screen w-full items-center justify-center text-default-500">
      Loading...
    </div>
  );
}

export function ConsoleRoot({ config = DEFAULT_CONSOLE_CONFIG }: { config?: ConsoleConfig }) {
  return (
    <ConsoleConfigContext.Provider value={config}>
      <ProductAccessGate productId={PRODUCT_ID} apiBase={config.apiBase}>
        <UserKeyedRemount>
          <ProviderLayer>
            <Suspense fallback={<LoadingFallback />}>
              <BrowserRouter>
                <ConsoleRoutes />
              </BrowserRouter>
            </Suspense>
            <Toaster {...TOASTER_PROPS} />
          </ProviderLayer>
        </UserKeyedRemount>
      </ProductAccessGate>
    </ConsoleConfigContext.Provider>
  );
}
