import type { ReactNode } from 'react';
import { useAuth } from './AuthProvider';

export function FullPageSpinner() {
  return (
    <div className="flex min-h-screen w-full items-center justify-center" role="status" aria-label="加载中">
      <div
        className="animate-spin"
        style={{
          width: 24,
          height: 24,
          borderRadius: '50%',
          border: '2px solid var(--color-primary, hsl(var(--heroui-primary)))',
          borderTopColor: 'transparent',
        }}
      />
    </div>
  );
}

export interface RequireAuthProps {
  children?: ReactNode;
  fallback?: ReactNode;
}

/** Shows its children only to a signed-in user; the fallback (e.g. the login screen) otherwise. */
export function RequireAuth({ children, fallback = null }: RequireAuthProps) {
  const { isLoading, isAuthenticated } = useAuth();
  if (isLoading) return <FullPageSpinner />;
  return <>{isAuthenticated ? children : fallback}</>;
}
